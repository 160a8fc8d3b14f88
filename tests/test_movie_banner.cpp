/* The banner end to end: pictures ImageMagick wrote, loaded and decoded by our file library,
 * shown by the driver in the game's colours. */
#include "HostSide.h"
#include "Pictures.h"
#include <algorithm>

namespace {

constexpr BYTE SENTINEL = 0xEE;

class BannerFile : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        Open(1);
        nBaseBlocks = TukLiveBlocks();
        tBanner.nLeft = 200;
        tBanner.nBottom = 333;
    }
    void TearDown() override
    {
        Table().gdiMovieClose(&tBanner);
        EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
        DriverTest::TearDown();
    }
    /* The game's palette: the picture's own colours in reverse order, so that every colour
     * can be matched exactly but none keeps its index. */
    void SetGamePaletteFrom(const std::vector<BYTE>& bmp)
    {
        const uint32_t nColours = Get32(bmp, 46) ? Get32(bmp, 46) : 256;
        for (uint32_t i = 0; i < 256; i++) {
            PALETTEENTRY& e = aGame[255 - i];
            e = {0, 0, 0, 0};
            if (i < nColours)
                e = {bmp[54 + 4 * i + 2], bmp[54 + 4 * i + 1], bmp[54 + 4 * i], 0};
        }
        Table().gdiSetPalette(aGame);
    }
    MovieState tBanner = {};
    PALETTEENTRY aGame[256];
    int nBaseBlocks = 0;
};

TEST_F(BannerFile, ShowsTheColoursImageMagickReads)
{
    for (const char* pszName : {"banner", "banner_rle"}) {
        SCOPED_TRACE(pszName);
        const std::string path = PicturePath(std::string(pszName) + ".bmp");
        const std::vector<BYTE> rgb = ReadBytes(PicturePath(std::string(pszName) + ".rgb"));
        ASSERT_EQ(468u * 60 * 3, rgb.size());
        SetGamePaletteFrom(ReadBytes(path));
        Table().gdiMovieOpen(path.c_str(), &tBanner, 'p');
        ASSERT_EQ('p', tBanner.chKind);
        FillBuffer(SENTINEL);
        Table().gdiMovieUpdate(&tBanner);
        const BYTE* pb = Buffer();
        int nWrong = 0, nOutside = 0;
        for (int y = 0; y < Height(); y++)
            for (int x = 0; x < Width(); x++) {
                const int r = y - (333 - 60), c = x - 200;
                const BYTE b = pb[y * Width() + x];
                if (r < 0 || r >= 60 || c < 0 || c >= 468) {
                    nOutside += b != SENTINEL;
                    continue;
                }
                const BYTE* pWant = &rgb[3 * (r * 468 + c)];
                const PALETTEENTRY& e = aGame[b];
                if ((e.peRed != pWant[0] || e.peGreen != pWant[1] || e.peBlue != pWant[2]) &&
                    nWrong++ == 0)
                    ADD_FAILURE() << "first wrong pixel: picture row " << r << ", column " << c;
            }
        EXPECT_EQ(0, nWrong);
        EXPECT_EQ(0, nOutside) << "pixels written outside the banner";
        Table().gdiMovieClose(&tBanner);
        EXPECT_EQ(0, tBanner.chKind);
        EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
    }
}

/* Not a banner: another size, another depth, no file at all. */
TEST_F(BannerFile, OtherPicturesAreRefused)
{
    for (const char* pszName : {"wide.bmp", "truecolour.bmp", "plasma.bmp", "missing.bmp"}) {
        SCOPED_TRACE(pszName);
        const std::string path = PicturePath(pszName);
        /* Each picture must be there, so that it is refused for what it is. */
        if (strcmp(pszName, "missing.bmp") != 0) {
            ASSERT_FALSE(ReadBytes(path).empty()) << path;
        }
        Table().gdiMovieOpen(path.c_str(), &tBanner, 'p');
        EXPECT_EQ(0, tBanner.chKind);
        EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
        FillBuffer(SENTINEL);
        Table().gdiMovieUpdate(&tBanner);
        const BYTE* pb = Buffer();
        EXPECT_EQ(static_cast<size_t>(Width()) * Height(),
                  static_cast<size_t>(std::count(pb, pb + Width() * Height(), SENTINEL)));
    }
}

}  // namespace

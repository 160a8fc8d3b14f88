/* Our file library as the driver meets it, on pictures another program wrote: every 8-bit
 * BMP, however stored, decodes to the colours ImageMagick reads back from it; files it
 * cannot hold or that are malformed are refused without a read or write out of bounds. */
#include "HostSide.h"
#include "Oskel.h"
#include "Pictures.h"
#include <array>
#include <climits>

namespace {

constexpr BYTE GUARD = 0xCD;
constexpr size_t GUARD_BYTES = 64;

struct Decoded {
    int nResult = -1;
    int nWidth = -1, nHeight = -1, nBits = -1;
    std::vector<BYTE> pixels;          /* the capacity, then guard bytes */
    std::array<BYTE, 1024> palette{};
    bool GuardIntact(size_t nFrom) const
    {
        for (size_t i = nFrom; i < pixels.size(); i++)
            if (pixels[i] != GUARD)
                return false;
        return true;
    }
};

/* The file in a block of exactly its size, so that a read past it is caught. */
Decoded Decode(const std::vector<BYTE>& file, int nCapacity)
{
    Decoded d;
    d.pixels.assign(static_cast<size_t>(nCapacity > 0 ? nCapacity : 0) + GUARD_BYTES, GUARD);
    std::vector<BYTE> data(file);
    d.nResult = OskelDecodeImage(2, data.empty() ? nullptr : data.data(),
                                 static_cast<DWORD>(data.size()), d.palette.data(),
                                 d.pixels.data(), nCapacity, &d.nWidth, &d.nHeight, &d.nBits);
    return d;
}

struct PictureCase {
    const char* pszName;
    int nWidth, nHeight;
};

class ImageMagickPicture : public ::testing::TestWithParam<std::tuple<PictureCase, bool>> {};

TEST_P(ImageMagickPicture, DecodesToTheColoursImageMagickReads)
{
    const PictureCase& tCase = std::get<0>(GetParam());
    const bool bTopDown = std::get<1>(GetParam());
    std::vector<BYTE> file = ReadBytes(PicturePath(std::string(tCase.pszName) + ".bmp"));
    const std::vector<BYTE> rgb = ReadBytes(PicturePath(std::string(tCase.pszName) + ".rgb"));
    ASSERT_GT(file.size(), 54u) << "no picture " << tCase.pszName;
    const size_t nPixels = static_cast<size_t>(tCase.nWidth) * tCase.nHeight;
    ASSERT_EQ(3 * nPixels, rgb.size());
    if (bTopDown)
        file = TopDown(file);
    const Decoded d = Decode(file, static_cast<int>(nPixels));
    ASSERT_EQ(1, d.nResult);
    EXPECT_EQ(tCase.nWidth, d.nWidth);
    EXPECT_EQ(tCase.nHeight, d.nHeight);
    EXPECT_EQ(8, d.nBits);
    EXPECT_TRUE(d.GuardIntact(nPixels)) << "written past the capacity";
    size_t nWrong = 0;
    for (size_t i = 0; i < nPixels; i++) {
        const BYTE* pe = &d.palette[4 * d.pixels[i]];
        if ((pe[0] != rgb[3 * i] || pe[1] != rgb[3 * i + 1] || pe[2] != rgb[3 * i + 2]) &&
            nWrong++ == 0)
            ADD_FAILURE() << "first wrong pixel: column " << i % tCase.nWidth << ", row "
                          << i / tCase.nWidth << " has index " << int(d.pixels[i]);
    }
    EXPECT_EQ(0u, nWrong);
}

INSTANTIATE_TEST_SUITE_P(Files, ImageMagickPicture, ::testing::Combine(
    ::testing::Values(PictureCase{"plasma", 37, 23}, PictureCase{"plasma_rle", 37, 23},
                      PictureCase{"shapes", 61, 17}, PictureCase{"shapes_rle", 61, 17},
                      PictureCase{"banner", 468, 60}, PictureCase{"banner_rle", 468, 60},
                      PictureCase{"wide", 469, 60}),
    ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<PictureCase, bool>>& info) {
        return std::string(std::get<0>(info.param).pszName) +
               (std::get<1>(info.param) ? "_topdown" : "_bottomup");
    });

TEST(OskelPicture, TheCapacityIsAHardLimit)
{
    for (const char* pszName : {"plasma", "plasma_rle"}) {
        SCOPED_TRACE(pszName);
        const std::vector<BYTE> file = ReadBytes(PicturePath(std::string(pszName) + ".bmp"));
        EXPECT_EQ(1, Decode(file, 37 * 23).nResult);
        for (int nCapacity : {37 * 23 - 1, 37, 0, -1, INT_MIN}) {
            const Decoded d = Decode(file, nCapacity);
            EXPECT_EQ(0, d.nResult) << nCapacity;
            EXPECT_TRUE(d.GuardIntact(0)) << "refused, yet written to";
        }
    }
}

TEST(OskelPicture, AFileCutShortIsRefused)
{
    for (const char* pszName : {"plasma", "plasma_rle", "shapes_rle"}) {
        SCOPED_TRACE(pszName);
        const std::vector<BYTE> file = ReadBytes(PicturePath(std::string(pszName) + ".bmp"));
        ASSERT_FALSE(file.empty());
        const bool bRle = Get32(file, 30) == 1;
        /* Uncompressed, only the last row's padding may go missing. */
        const size_t nKeep = bRle ? file.size() : file.size() - ((4 - Get32(file, 18) % 4) % 4);
        for (size_t n = 0; n < nKeep; n++) {
            const std::vector<BYTE> cut(file.begin(), file.begin() + n);
            ASSERT_EQ(0, Decode(cut, 4096).nResult) << "accepted at " << n << " bytes";
        }
        EXPECT_EQ(1, Decode(std::vector<BYTE>(file.begin(), file.begin() + nKeep), 4096).nResult);
    }
}

/* The file's fields one at a time, each made wrong. */
struct HeaderFault {
    const char* pszWhy;
    size_t nOffset;
    int nBytes;
    uint32_t nValue;
};

class OskelHeader : public ::testing::TestWithParam<HeaderFault> {};

TEST_P(OskelHeader, IsRefused)
{
    const HeaderFault& f = GetParam();
    std::vector<BYTE> file = ReadBytes(PicturePath("plasma.bmp"));
    ASSERT_FALSE(file.empty());
    for (int i = 0; i < f.nBytes; i++)
        file[f.nOffset + i] = static_cast<BYTE>(f.nValue >> (8 * i));
    const Decoded d = Decode(file, 1 << 20);
    EXPECT_EQ(0, d.nResult);
    EXPECT_EQ(0, d.nWidth);
    EXPECT_EQ(0, d.nHeight);
}

INSTANTIATE_TEST_SUITE_P(Fields, OskelHeader, ::testing::Values(
    HeaderFault{"not_BM", 0, 2, 'B' | 'A' << 8},
    HeaderFault{"pixels_past_the_end", 10, 4, 100000},
    HeaderFault{"pixels_at_4G", 10, 4, 0xFFFFFFFF},
    HeaderFault{"short_header", 14, 4, 20},
    HeaderFault{"width_0", 18, 4, 0},
    HeaderFault{"width_negative", 18, 4, static_cast<uint32_t>(-37)},
    HeaderFault{"height_0", 22, 4, 0},
    HeaderFault{"height_INT_MIN", 22, 4, 0x80000000},
    HeaderFault{"two_planes", 26, 2, 2},
    HeaderFault{"4_bits", 28, 2, 4},
    HeaderFault{"24_bits", 28, 2, 24},
    HeaderFault{"RLE4", 30, 4, 2},
    HeaderFault{"bit_fields", 30, 4, 3},
    HeaderFault{"huge", 18, 4, 0x40000000}),
    [](const ::testing::TestParamInfo<HeaderFault>& info) { return std::string(info.param.pszWhy); });

TEST(OskelPicture, ATrueColourPictureIsRefused)
{
    const std::vector<BYTE> file = ReadBytes(PicturePath("truecolour.bmp"));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(0, Decode(file, 1 << 20).nResult);
}

/* Every kind of RLE8 code in a 5 x 3 picture stored bottom-up: a run, an odd literal string
 * with its pad byte, a move, an early end of line and an early end of picture. Pixels the
 * stream skips are 0. */
TEST(OskelPicture, RleCodesByHand)
{
    const std::vector<BYTE> codes = {
        2, 7, 0, 3, 1, 2, 3, 0,  /* bottom row: 7 7 1 2 3 (literal of 3, padded) */
        0, 0,                     /* end of line */
        1, 9, 0, 2, 2, 0, 1, 4,   /* middle row: 9, move right 2, then 4 */
        0, 0,
        0, 1};                    /* end of picture: the top row stays 0 */
    const Decoded d = Decode(MakeBmp(5, 3, 1, 16, codes), 15);
    ASSERT_EQ(1, d.nResult);
    const std::vector<BYTE> want = {0, 0, 0, 0, 0,  9, 0, 0, 4, 0,  7, 7, 1, 2, 3};
    EXPECT_EQ(want, std::vector<BYTE>(d.pixels.begin(), d.pixels.begin() + 15));
    EXPECT_TRUE(d.GuardIntact(15));
    /* colour i of the file is (i, 2i, 3i); the entries past its 16 are black */
    EXPECT_EQ((std::vector<BYTE>{9, 18, 27}), std::vector<BYTE>(&d.palette[36], &d.palette[39]));
    EXPECT_EQ(0, d.palette[4 * 16] | d.palette[4 * 16 + 1] | d.palette[4 * 255 + 2]);
}

/* Writers code the stored row's padding too: whatever passes the right edge is dropped. */
TEST(OskelPicture, RlePixelsPastTheRightEdgeAreDropped)
{
    const std::vector<BYTE> codes = {
        3, 1, 4, 2, 0, 0,              /* bottom row: 1 1 1 2 2, then two more 2s */
        0, 2, 4, 0, 0, 3, 5, 6, 7, 0,  /* middle row: move to column 4, then 5 6 7 */
        0, 0, 255, 8, 0, 1};           /* top row: 255 pixels of 8 */
    const Decoded d = Decode(MakeBmp(5, 3, 1, 16, codes), 15);
    ASSERT_EQ(1, d.nResult);
    const std::vector<BYTE> want = {8, 8, 8, 8, 8,  0, 0, 0, 0, 5,  1, 1, 1, 2, 2};
    EXPECT_EQ(want, std::vector<BYTE>(d.pixels.begin(), d.pixels.begin() + 15));
    EXPECT_TRUE(d.GuardIntact(15));
}

TEST(OskelPicture, RleStreamsThatLeaveThePictureOrStopShortAreRefused)
{
    const std::vector<std::vector<BYTE>> streams = {
        {0, 2, 0, 4, 0, 1},              /* a move past the top */
        {0, 0, 0, 0, 0, 0, 1, 1, 0, 1},  /* a run on a row past the top */
        {0, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1},  /* a literal string there */
        {2, 1, 0, 0},                    /* no end of picture */
        {0, 3, 1, 2},                    /* a literal string cut short */
        {0, 2, 1},                       /* a move cut short */
        {},                              /* no pixel data at all */
    };
    for (size_t i = 0; i < streams.size(); i++) {
        const Decoded d = Decode(MakeBmp(5, 3, 1, 4, streams[i]), 15);
        EXPECT_EQ(0, d.nResult) << "stream " << i;
        EXPECT_TRUE(d.GuardIntact(15)) << "stream " << i;
    }
}

TEST(OskelFile, LoadsAWholeFileAndReleasesIt)
{
    const std::string path = PicturePath("shapes_rle.bmp");
    const std::vector<BYTE> want = ReadBytes(path);
    ASSERT_FALSE(want.empty());
    void* pData = nullptr;
    DWORD dwSize = 0;
    ASSERT_EQ(1, OskelLoadFile(0, path.c_str(), &pData, &dwSize, 0, 3, 0));
    ASSERT_NE(nullptr, pData);
    ASSERT_EQ(want.size(), dwSize);
    EXPECT_EQ(0, memcmp(want.data(), pData, dwSize));
    OskelFree(pData, "gdiSmack", 120, 0);
}

TEST(OskelFile, AMissingFileGivesNothing)
{
    void* pData = nullptr;
    DWORD dwSize = 0;
    EXPECT_EQ(0, OskelLoadFile(0, PicturePath("no such picture.bmp").c_str(), &pData, &dwSize,
                               0, 3, 0));
    EXPECT_EQ(nullptr, pData);
    EXPECT_EQ(0u, dwSize);
}

TEST(OskelFile, AnEmptyFileIsLoadedAsNoBytes)
{
    const std::string path = TempPath("vqgdi-oskel-empty.bin");
    { std::ofstream out(path, std::ios::binary); }
    void* pData = nullptr;
    DWORD dwSize = 7;
    ASSERT_EQ(1, OskelLoadFile(0, path.c_str(), &pData, &dwSize, 0, 3, 0));
    EXPECT_NE(nullptr, pData);
    EXPECT_EQ(0u, dwSize);
    OskelFree(pData, "gdiSmack", 120, 0);
    remove(path.c_str());
}

}  // namespace

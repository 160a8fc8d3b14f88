/* The banner picture against the scripted file double: load, decode, release, and the
 * 468 x 60 copy through the picture's own palette. */
#include "MovieSide.h"
#include <climits>

namespace {

// Drives the driver's movie functions with a picture record of kind 'p' and checks both the order
// of library calls and the pixels in the back buffer. The fixture prepares a script that succeeds;
// a test may alter it, then opens the banner, updates it and compares the buffer with the remapped
// picture. Block counts are compared with the fixture's base count to show that the frame buffer
// went back. Calls are counted from the last reset, so tests reset the log before the step they
// examine.
constexpr int BW = 468, BH = 60;

// 7 is odd, so the 256 colours map to 256 different ones, and none maps to itself: 0 gives 3, 1
// gives 10, 36 gives 255. A copy that skipped the remap would therefore differ at every banner
// pixel.
int Shuffle(int j) { return (j * 7 + 3) & 255; }

/* Pixel (r, c) of the banner: (r * 13 + c) & 255. */
std::vector<BYTE> BannerPixels()
{
    // Values wrap at 256: row 2, column 230 is 26 + 230 = 256, stored as 0. Rows start 13 apart,
    // so a picture shifted by one row or column does not match.
    std::vector<BYTE> pixels(BW * BH);
    for (int r = 0; r < BH; r++)
        for (int c = 0; c < BW; c++)
            pixels[r * BW + c] = static_cast<BYTE>(r * 13 + c);
    return pixels;
}

// Holds a good script, the picture behind it and the record under test. The script points into the
// two vectors, so they must not be resized once it is set.
class Banner : public MovieDoubles {
protected:
    void SetUp() override
    {
        MovieDoubles::SetUp();
        pixels = BannerPixels();
        palette = PicturePalette(Shuffle, 4);
        tScript.nLoadResult = 1;
        tScript.dwDataSize = 5000;
        tScript.nDecodeResult = 1;
        tScript.nWidth = BW;
        tScript.nHeight = BH;
        tScript.nBitsPerPixel = 8;
        tScript.pbPixels = pixels.data();
        tScript.nPixelBytes = BW * BH;
        tScript.pbPalette = palette.data();
        tBanner.nLeft = 150;
        tBanner.nBottom = 200;
    }
    void TearDown() override
    {
        // Several tests end with the banner still open, so its buffer is given back before the
        // base fixture is torn down.
        Table().gdiMovieClose(&tBanner);
        MovieDoubles::TearDown();
    }
    void OpenBanner()
    {
        // The file double copies the script here, so changes to tScript count only when made
        // before this call.
        SetOskelScript(tScript);
        Table().gdiMovieOpen(gszName, &tBanner, 'p');
    }
    void ExpectBanner(const Remap& f)
    {
        // The expected place is read from the record itself, so a test that moves the banner needs
        // no other expectation.
        ExpectShown(Buffer(), Width(), Height(), pixels.data(), BW, BH, tBanner.nLeft,
                    tBanner.nBottom, f, SENTINEL);
    }
    static constexpr const char* gszName = "banner.bmp";
    OskelScript tScript = {};
    std::vector<BYTE> pixels, palette;
    MovieState tBanner = {};
};

TEST_F(Banner, OpenLoadsDecodesIntoTheFrameBufferAndReleasesTheFile)
{
    OpenBanner();
    EXPECT_EQ('p', tBanner.chKind);
    EXPECT_EQ(nullptr, tBanner.pSmack);
    const std::vector<Call> calls = Calls();
    // This must be an ASSERT: the lines below index into the calls and their arguments.
    ASSERT_EQ((std::vector<int>{MOV_TUK_ALLOC, MOV_OSKEL_LOAD_FILE, MOV_OSKEL_DECODE_IMAGE,
                                MOV_OSKEL_FREE}),
              Ops());
    // The fifth logged argument of an allocation is the address it returned.
    const long long pb = calls[0].anArgs[4];
    // 28080 is 468 x 60, one byte per pixel. 81, like 120 and 240 below, is the source line the
    // driver passes with the call, so these numbers follow the driver's source.
    EXPECT_EQ(MakeCall(MOV_TUK_ALLOC, {28080, 0, 81, 0, pb}, "gdiSmack"), calls[0]);
    /* 0; name; data pointer, null beforehand; size, 0 beforehand; 0; 3; 0 */
    const Call& load = calls[1];
    EXPECT_EQ(0, load.anArgs[0]);
    EXPECT_EQ(Addr(gszName), load.anArgs[1]);
    EXPECT_EQ(0, load.anArgs[3]);
    EXPECT_EQ(0, load.anArgs[5]);
    EXPECT_EQ((std::vector<long long>{0, 3, 0}),
              std::vector<long long>(load.anArgs.begin() + 6, load.anArgs.end()));
    /* 2; data; size; palette; the frame buffer; 28080; three measures */
    const Call& decode = calls[2];
    const long long data = decode.anArgs[1];
    EXPECT_NE(0, data);
    EXPECT_EQ(2, decode.anArgs[0]);
    EXPECT_EQ(5000, decode.anArgs[2]);
    EXPECT_NE(0, decode.anArgs[3]);
    EXPECT_EQ(pb, decode.anArgs[4]);
    EXPECT_EQ(28080, decode.anArgs[5]);
    EXPECT_EQ(MakeCall(MOV_OSKEL_FREE, {data, 0, 120, 0}, "gdiSmack"), calls[3]);

    Table().gdiMovieUpdate(&tBanner);
    ExpectBanner(Shuffle);
    // The log is emptied so that the comparison below sees only what the close does.
    ResetCalls();
    Table().gdiMovieClose(&tBanner);
    EXPECT_EQ((std::vector<Call>{MakeCall(MOV_TUK_FREE, {pb, 0, 240, 0}, "gdiSmack")}), Calls());
    EXPECT_EQ(0, tBanner.chKind);
    EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
}

/* Bytes the decoder leaves alone show the zeroed buffer: colour 0 of the picture. */
TEST_F(Banner, TheFrameBufferStartsZeroed)
{
    // Only columns 0 to 99 of row 0 are decoded; the rest must show colour 0, which Shuffle turns
    // into 3.
    tScript.nPixelBytes = 100;
    OpenBanner();
    // The decode has already copied its bytes, so this changes only the expected picture.
    std::fill(pixels.begin() + 100, pixels.end(), 0);
    Table().gdiMovieUpdate(&tBanner);
    ExpectBanner(Shuffle);
}

TEST_F(Banner, ThePictureIsFixedAtOpenAndNotCopiedWhilePaused)
{
    OpenBanner();
    // The game palette moves by one entry after the open, yet the next update must still use the
    // old remap.
    SetGamePalette(1);
    Table().gdiMovieUpdate(&tBanner);
    ExpectBanner(Shuffle);  /* the remap of the palette at open */
    Table().gdiSetPause(0, 0, 1);
    Clear();
    Table().gdiMovieUpdate(&tBanner);
    ExpectUntouched(Buffer(), Width(), Height(), SENTINEL);
    Table().gdiSetPause(0, 0, 0);
    Table().gdiMovieUpdate(&tBanner);
    ExpectBanner(Shuffle);
    Table().gdiMovieOpen(gszName, &tBanner, 'p');  /* opened again: the new palette */
    EXPECT_EQ('p', tBanner.chKind);
    Clear();
    Table().gdiMovieUpdate(&tBanner);
    // In the rotated palette the same colour stands one entry lower: picture colour 0 now shows as
    // 3 - 1 = 2.
    ExpectBanner([](int j) { return Shuffle(j) - 1; });
    // One block above the base count means the reopening gave back the first buffer.
    EXPECT_EQ(nBaseBlocks + 1, TukLiveBlocks());
}

/* Each row breaks one thing of the file double's good script. */
struct BannerFailure {
    const char* pszWhy;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*pfnBreak)(OskelScript& t);
    // When false, neither a decode nor a file release may appear in the log.
    bool bLoaded;  /* data came back and must be released */
};

class BannerRefused : public Banner, public ::testing::WithParamInterface<BannerFailure> {};

/* Whatever fails, the data is released first, then the frame buffer, and nothing is open. */
TEST_P(BannerRefused, LeavesNothingOpenAndNothingHeld)
{
    const BannerFailure& f = GetParam();
    // The script is spoiled before OpenBanner hands it over.
    f.pfnBreak(tScript);
    OpenBanner();
    EXPECT_EQ(0, tBanner.chKind);
    // The frame buffer is requested before the file is loaded, so even a failed load has a buffer
    // to give back.
    std::vector<int> want = {MOV_TUK_ALLOC, MOV_OSKEL_LOAD_FILE};
    if (f.bLoaded)
        want.insert(want.end(), {MOV_OSKEL_DECODE_IMAGE, MOV_OSKEL_FREE});
    want.push_back(MOV_TUK_FREE);
    const std::vector<Call> calls = Calls();
    EXPECT_EQ(want, Ops());
    // The comparison above does not stop the test, so the size is checked before the first and
    // last calls are used.
    if (calls.size() == want.size()) {
        EXPECT_EQ(MakeCall(MOV_TUK_FREE, {calls[0].anArgs[4], 0, 240, 0}, "gdiSmack"),
                  calls.back());
    }
    EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
    // An update of the refused record must leave the back buffer alone.
    Table().gdiMovieUpdate(&tBanner);
    ExpectUntouched(Buffer(), Width(), Height(), SENTINEL);
}

// A failed decode still delivers good pixels and measures, so its result alone must cause the
// refusal. The size rows miss by one on either side, which shows that the measures must match
// exactly.
INSTANTIATE_TEST_SUITE_P(Failures, BannerRefused, ::testing::Values(
    BannerFailure{"load fails", [](OskelScript& t) { t.nLoadResult = 0; }, false},
    BannerFailure{"load gives no data", [](OskelScript& t) { t.bLoadNoData = 1; }, false},
    BannerFailure{"decode fails", [](OskelScript& t) { t.nDecodeResult = 0; }, true},
    BannerFailure{"narrower", [](OskelScript& t) { t.nWidth = BW - 1; }, true},
    BannerFailure{"wider", [](OskelScript& t) { t.nWidth = BW + 1; }, true},
    BannerFailure{"shorter", [](OskelScript& t) { t.nHeight = BH - 1; }, true},
    BannerFailure{"taller", [](OskelScript& t) { t.nHeight = BH + 1; }, true},
    BannerFailure{"4 bits", [](OskelScript& t) { t.nBitsPerPixel = 4; }, true},
    BannerFailure{"24 bits", [](OskelScript& t) { t.nBitsPerPixel = 24; }, true}),
    [](const ::testing::TestParamInfo<BannerFailure>& info) {
        // Test names may not hold spaces, so "4 bits" becomes "4_bits".
        std::string s = info.param.pszWhy;
        for (char& c : s)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return s;
    });

struct BannerPlace {
    int nLeft, nBottom;
};

class BannerPosition : public Banner, public ::testing::WithParamInterface<BannerPlace> {};

TEST_P(BannerPosition, CoversItsRectangleCutToTheBuffer)
{
    // The place is stored in the record before the open, replacing the fixture's 150 and 200.
    tBanner.nLeft = GetParam().nLeft;
    tBanner.nBottom = GetParam().nBottom;
    OpenBanner();
    Table().gdiMovieUpdate(&tBanner);
    ExpectBanner(Shuffle);
}

// nBottom is the row just below the picture: 60 puts it on rows 0 to 59. At -400, 30 only the last
// 68 columns and the lower 30 rows remain; at 700, 630 the first 100 columns and the upper 30
// rows. The extreme values make left + 468 or bottom - 60 leave the range of int, so the clipping
// must cope with that.
INSTANTIATE_TEST_SUITE_P(Positions, BannerPosition, ::testing::Values(
    BannerPlace{0, 60},              /* top-left corner */
    BannerPlace{800 - BW, 600},      /* bottom-right corner */
    BannerPlace{-400, 30},           /* cut left and top */
    BannerPlace{700, 630},           /* cut right and bottom */
    BannerPlace{800, 100},           /* just outside */
    BannerPlace{INT_MIN, INT_MIN},
    BannerPlace{INT_MAX, INT_MAX},
    BannerPlace{INT_MAX - 100, 100},
    BannerPlace{100, INT_MIN + 30}));

/* The banner holds the one frame buffer just as a movie does. */
TEST_F(Banner, AMovieCannotOpenInAnotherRecordWhileTheBannerShows)
{
    OpenBanner();
    ResetCalls();
    MovieState tMovie = {};
    Table().gdiMovieOpen("intro.smk", &tMovie, 's');
    EXPECT_EQ(0, tMovie.chKind);
    Table().gdiMovieClose(&tMovie);
    // The log covers both the refused open and the close of the unopened record: the video library
    // was not called and the banner's buffer was not released.
    EXPECT_TRUE(Calls().empty());
    Table().gdiMovieUpdate(&tBanner);
    ExpectBanner(Shuffle);
}

/* Opening the same record again replaces its picture: the old buffer goes back first. */
TEST_F(Banner, ReopeningTheRecordGivesBackItsBufferFirst)
{
    OpenBanner();
    // The old address is kept, because the reset below clears the log.
    const long long pbOld = Calls()[0].anArgs[4];
    ResetCalls();
    OpenBanner();
    const std::vector<Call> calls = Calls();
    // One release of the old buffer, then the four calls of a normal banner open.
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ(MakeCall(MOV_TUK_FREE, {pbOld, 0, 240, 0}, "gdiSmack"), calls[0]);
    EXPECT_EQ(MOV_TUK_ALLOC, calls[1].nOp);
    EXPECT_EQ(nBaseBlocks + 1, TukLiveBlocks());
    EXPECT_EQ('p', tBanner.chKind);

    // The smallest script that opens: one 4 x 4 frame with no pictures, since only the calls and
    // the block count matter here.
    SmackScript tMovie = {};
    tMovie.dwWidth = 4;
    tMovie.dwHeight = 4;
    tMovie.dwFrames = 1;
    SetSmackScript(tMovie);
    ResetCalls();
    Table().gdiMovieOpen("intro.smk", &tBanner, 's');
    // The banner's buffer goes back before the movie is opened, and the new one is requested only
    // after SmackOpen succeeded.
    EXPECT_EQ((std::vector<int>{MOV_TUK_FREE, MOV_SMACK_OPEN, MOV_TUK_ALLOC, MOV_SMACK_TO_BUFFER}),
              Ops());
    EXPECT_EQ('s', tBanner.chKind);
    EXPECT_EQ(nBaseBlocks + 1, TukLiveBlocks());
}

/* Another kind stored over a shown banner stops its copies; the record still holds the
 * buffer, and its close gives it back. */
TEST_F(Banner, AnotherKindOverTheBannerStopsItUntilTheClose)
{
    OpenBanner();
    const long long pb = Calls()[0].anArgs[4];
    ResetCalls();
    Table().gdiMovieOpen(gszName, &tBanner, 'x');
    EXPECT_EQ('x', tBanner.chKind);
    Table().gdiMovieUpdate(&tBanner);
    ExpectUntouched(Buffer(), Width(), Height(), SENTINEL);
    // Neither the open with 'x' nor the update may release the buffer or request another.
    EXPECT_TRUE(Calls().empty());
    Table().gdiMovieClose(&tBanner);
    // The close must find the buffer although the kind is no longer 'p'.
    EXPECT_EQ((std::vector<Call>{MakeCall(MOV_TUK_FREE, {pb, 0, 240, 0}, "gdiSmack")}), Calls());
    EXPECT_EQ(0, tBanner.chKind);
    EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
}

}  // namespace

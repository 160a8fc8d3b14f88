/* Movies against the scripted video double: what the driver asks of the library, in order,
 * and what reaches the back buffer, update by update. */
#include "MovieSide.h"
#include <algorithm>
#include <climits>

namespace {

/* f(j) = 7j + 3: every colour moves. */
int Shuffle(int j) { return (j * 7 + 3) & 255; }
/* f(j) = 255 - j. */
int Reverse(int j) { return 255 - j; }

/* A small movie: frames of W x H, a palette on the frames flagged in abNewPalette. */
struct MovieScript {
    int nWidth = 16, nHeight = 8, nFrames = 3;
    std::vector<BYTE> frames;
    std::vector<BYTE> palettes;
    std::vector<BYTE> abNewPalette;
    std::vector<DWORD> waits;
    SmackScript Script() const
    {
        SmackScript t = {};
        t.dwWidth = static_cast<DWORD>(nWidth);
        t.dwHeight = static_cast<DWORD>(nHeight);
        t.dwFrames = static_cast<DWORD>(nFrames);
        t.pbFrames = frames.empty() ? nullptr : frames.data();
        t.pbPalettes = palettes.empty() ? nullptr : palettes.data();
        t.pbNewPalette = abNewPalette.empty() ? nullptr : abNewPalette.data();
        t.pdwWaits = waits.empty() ? nullptr : waits.data();
        t.nWaits = static_cast<int>(waits.size());
        return t;
    }
    /* Frame n's palette remaps through f. */
    void Palette(int n, const Remap& f)
    {
        if (palettes.empty())
            palettes.assign(768 * static_cast<size_t>(nFrames), 0);
        if (abNewPalette.empty())
            abNewPalette.assign(static_cast<size_t>(nFrames), 0);
        const std::vector<BYTE> pal = PicturePalette(f, 3);
        std::copy(pal.begin(), pal.end(), palettes.begin() + 768 * n);
        abNewPalette[n] = 1;
    }
    const BYTE* Frame(int n) const { return frames.data() + static_cast<size_t>(nWidth) * nHeight * n; }
};

MovieScript SmallMovie()
{
    MovieScript t;
    t.frames = MovieFrames(t.nWidth, t.nHeight, t.nFrames);
    t.Palette(0, Shuffle);
    return t;
}

class Movie : public MovieDoubles {
protected:
    void TearDown() override
    {
        Table().gdiMovieClose(&tMovie);
        MovieDoubles::TearDown();
    }
    /* Opens tMovie on the script; the frame buffer is the block TukAlloc logged. */
    void OpenMovie(const MovieScript& tScript, int nLeft = 100, int nBottom = 50)
    {
        tPlaying = tScript;
        SetSmackScript(tPlaying.Script());
        tMovie.nLeft = nLeft;
        tMovie.nBottom = nBottom;
        ResetCalls();
        Table().gdiMovieOpen(gszName, &tMovie, 's');
        for (const Call& c : Calls())
            if (c.nOp == MOV_TUK_ALLOC)
                nFrameBuffer = c.anArgs[4];
        ResetCalls();
    }
    long long Handle() const { return Addr(tMovie.pSmack); }
    void Update(MovieState* pt = nullptr) { Table().gdiMovieUpdate(pt ? pt : &tMovie); }
    void ExpectFrame(int n, const Remap& f)
    {
        ExpectShown(Buffer(), Width(), Height(), tPlaying.Frame(n), tPlaying.nWidth,
                    tPlaying.nHeight, tMovie.nLeft, tMovie.nBottom, f, SENTINEL);
    }
    static constexpr const char* gszName = "intro.smk";
    MovieState tMovie = {};
    MovieScript tPlaying;
    long long nFrameBuffer = 0;
};

TEST_F(Movie, OpenHandsAZeroedFrameBufferToTheLibrary)
{
    MovieScript t = SmallMovie();
    t.frames.clear();  /* decoding writes nothing: what shows is the buffer as it was made */
    SetSmackScript(t.Script());
    tPlaying = t;
    tMovie.nLeft = 100;
    tMovie.nBottom = 50;
    Table().gdiMovieOpen(gszName, &tMovie, 's');
    std::vector<Call> calls = Calls();
    ASSERT_EQ(3u, calls.size());
    const long long h = Handle();
    EXPECT_NE(0, h);
    EXPECT_EQ('s', tMovie.chKind);
    EXPECT_EQ(MakeCall(MOV_SMACK_OPEN, {Addr(gszName), 0xFE000, 0xFFFFFFFFll}), calls[0]);
    const long long pb = calls[1].anArgs.at(4);
    EXPECT_EQ(MakeCall(MOV_TUK_ALLOC, {16 * 8, 0, 67, 0, pb}, "gdiSmack"), calls[1]);
    EXPECT_EQ(MakeCall(MOV_SMACK_TO_BUFFER, {h, 0, 0, 16, 8, pb, 0}), calls[2]);

    ResetCalls();
    Update();
    EXPECT_EQ((std::vector<int>{MOV_SMACK_WAIT, MOV_SMACK_DO_FRAME, MOV_SMACK_NEXT_FRAME}), Ops());
    std::vector<BYTE> zeros(16 * 8, 0);
    ExpectShown(Buffer(), Width(), Height(), zeros.data(), 16, 8, 100, 50, Shuffle, SENTINEL);
}

TEST_F(Movie, AFailedOpenLeavesNothingOpen)
{
    SmackScript t = SmallMovie().Script();
    t.bOpenFails = 1;
    SetSmackScript(t);
    tMovie.chKind = 'p';
    Table().gdiMovieOpen(gszName, &tMovie, 's');
    EXPECT_EQ((std::vector<int>{MOV_SMACK_OPEN}), Ops());
    EXPECT_EQ(nullptr, tMovie.pSmack);
    EXPECT_EQ(0, tMovie.chKind);
    EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
    ResetCalls();
    Update();
    EXPECT_TRUE(Calls().empty());
}

struct SizeCase {
    DWORD dwWidth, dwHeight;
    bool bPlays;
};

class MovieSize : public Movie, public ::testing::WithParamInterface<SizeCase> {};

/* A size the frame buffer cannot sensibly hold is refused like a failed open: the library
 * closes the movie again and the record shows nothing open. */
TEST_P(MovieSize, FrameBufferOnlyForASaneSize)
{
    const SizeCase& tCase = GetParam();
    SmackScript t = {};
    t.dwWidth = tCase.dwWidth;
    t.dwHeight = tCase.dwHeight;
    t.dwFrames = 1;
    SetSmackScript(t);
    Table().gdiMovieOpen(gszName, &tMovie, 's');
    std::vector<Call> calls = Calls();
    ASSERT_FALSE(calls.empty());
    if (tCase.bPlays) {
        EXPECT_EQ('s', tMovie.chKind);
        ASSERT_EQ(3u, calls.size());
        EXPECT_EQ(static_cast<long long>(tCase.dwWidth) * tCase.dwHeight, calls[1].anArgs[0]);
        return;
    }
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(MOV_SMACK_CLOSE, calls[1].nOp);
    EXPECT_EQ(0, tMovie.chKind);
    EXPECT_EQ(nullptr, tMovie.pSmack);
    EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
}

INSTANTIATE_TEST_SUITE_P(Sizes, MovieSize, ::testing::Values(
    SizeCase{0, 8, false},                   /* no columns */
    SizeCase{16, 0, false},                  /* no rows */
    SizeCase{0, 0, false},
    SizeCase{4097, 1, false},                /* past the limit on either side */
    SizeCase{1, 4097, false},
    SizeCase{0x10000, 0x10000, false},       /* W x H is 2^32: 0 in 32 bits */
    SizeCase{0xFFFFFFFF, 0xFFFFFFFF, false}, /* -1 by -1 if read as signed */
    SizeCase{0x80000000, 2, false},
    SizeCase{1, 1, true},
    SizeCase{4096, 4096, true}));            /* the largest that plays */

/* Kinds other than 's' and 'p' are stored and nothing else happens. */
TEST_F(Movie, OtherKindsAreStoredAndDoNothing)
{
    for (char chKind : {'x', 'S', 'P', '\0', '\x80'}) {
        SCOPED_TRACE(static_cast<int>(chKind));
        MovieState t = {};
        t.abHost[0] = 0x11;
        t.nLeft = 10;
        t.nBottom = 20;
        ResetCalls();
        Table().gdiMovieOpen(gszName, &t, chKind);
        EXPECT_EQ(chKind, t.chKind);
        Table().gdiMovieUpdate(&t);
        EXPECT_EQ(chKind, t.chKind);
        EXPECT_TRUE(Calls().empty());
        ExpectUntouched(Buffer(), Width(), Height(), SENTINEL);
        Table().gdiMovieClose(&t);
        EXPECT_EQ(0, t.chKind);
        EXPECT_EQ(nullptr, t.pSmack);
        EXPECT_EQ(0x11, t.abHost[0]);
        EXPECT_EQ(10, t.nLeft);
        EXPECT_EQ(20, t.nBottom);
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
    }
}

TEST_F(Movie, OpeningAPlayingRecordAgainDoesNothing)
{
    OpenMovie(SmallMovie());
    void* pSmack = tMovie.pSmack;
    Table().gdiMovieOpen("other.smk", &tMovie, 's');
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(pSmack, tMovie.pSmack);
    EXPECT_EQ('s', tMovie.chKind);
    Update();
    ExpectFrame(0, Shuffle);
}

/* Another kind stored over a playing movie: the close still gives back the buffer and the
 * movie, so that no handle is left decoding into a buffer given back. */
TEST_F(Movie, CloseAfterAnotherKindOverAMovieClosesTheMovieToo)
{
    for (char chKind : {'x', 'p'}) {
        SCOPED_TRACE(chKind);
        OpenMovie(SmallMovie());
        const long long h = Handle();
        const long long pb = nFrameBuffer;
        if (chKind == 'x') {
            Table().gdiMovieOpen(gszName, &tMovie, 'x');
            EXPECT_EQ('x', tMovie.chKind);
            ResetCalls();
            Table().gdiMovieClose(&tMovie);
            EXPECT_EQ((std::vector<Call>{MakeCall(MOV_TUK_FREE, {pb, 0, 240, 0}, "gdiSmack"),
                                         MakeCall(MOV_SMACK_CLOSE, {h})}),
                      Calls());
        } else {
            /* A banner over the movie of the same record closes the movie first. */
            ResetCalls();
            Table().gdiMovieOpen("banner.bmp", &tMovie, 'p');
            std::vector<int> ops = Ops();
            ASSERT_GE(ops.size(), 2u);
            EXPECT_EQ(MOV_TUK_FREE, ops[0]);
            EXPECT_EQ(MOV_SMACK_CLOSE, ops[1]);
            Table().gdiMovieClose(&tMovie);
        }
        EXPECT_EQ(nullptr, tMovie.pSmack);
        EXPECT_EQ(0, tMovie.chKind);
        EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
        /* A later movie opens afresh instead of finding a stale handle. */
        ResetCalls();
        OpenMovie(SmallMovie());
        EXPECT_NE(0, Handle());
        Table().gdiMovieClose(&tMovie);
        ResetCalls();
    }
}

/* One update of the walk below: SmackWait's answer, the calls, the frame then shown. */
struct Step {
    DWORD dwWait;
    std::vector<int> ops;
    int nShown;  /* -1: nothing copied */
};

TEST_F(Movie, FramesAdvanceWhenDueAndTheLastOneClosesTheRecord)
{
    const int W = MOV_SMACK_WAIT, D = MOV_SMACK_DO_FRAME, N = MOV_SMACK_NEXT_FRAME;
    const std::vector<Step> steps = {
        {0, {W, D, N}, 0},
        {1, {W}, 0},        /* not due: the same frame again */
        {0, {W, D, N}, 1},
        {1, {W}, 1},
        {1, {W}, 1},
        {0, {W, D, N}, 2},  /* the library now stands past the last frame */
        {0, {W, D, MOV_TUK_FREE, MOV_SMACK_CLOSE}, -1},
        {0, {}, -1},        /* the record is closed */
    };
    MovieScript t = SmallMovie();
    for (const Step& s : steps)
        t.waits.push_back(s.dwWait);
    OpenMovie(t);
    const long long h = Handle();
    for (size_t i = 0; i < steps.size(); i++) {
        SCOPED_TRACE("update " + std::to_string(i + 1));
        Clear();
        ResetCalls();
        Update();
        const std::vector<Call> calls = Calls();
        std::vector<int> ops;
        for (const Call& c : calls)
            ops.push_back(c.nOp);
        EXPECT_EQ(steps[i].ops, ops);
        if (steps[i].nShown >= 0)
            ExpectFrame(steps[i].nShown, Shuffle);
        else
            ExpectUntouched(Buffer(), Width(), Height(), SENTINEL);
        if (ops.size() == 4 && calls.size() == 4) {
            EXPECT_EQ(MakeCall(D, {h, 3}), calls[1]);
            EXPECT_EQ(MakeCall(MOV_TUK_FREE, {nFrameBuffer, 0, 240, 0}, "gdiSmack"), calls[2]);
            EXPECT_EQ(MakeCall(MOV_SMACK_CLOSE, {h}), calls[3]);
        }
    }
    EXPECT_EQ(nullptr, tMovie.pSmack);
    EXPECT_EQ(0, tMovie.chKind);
    EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
}

TEST_F(Movie, NothingIsCopiedBeforeTheFirstPalette)
{
    MovieScript t = SmallMovie();
    t.abNewPalette.assign(3, 0);
    t.Palette(1, Shuffle);
    t.Palette(2, Reverse);
    OpenMovie(t);
    Update();  /* frame 0 is decoded, but its colours are unknown */
    ExpectUntouched(Buffer(), Width(), Height(), SENTINEL);
    Update();
    ExpectFrame(1, Shuffle);
    Clear();
    Update();
    ExpectFrame(2, Reverse);
}

/* The remap is made against the game palette of its moment: a later host palette shows in
 * the movie only once the movie changes its own. */
TEST_F(Movie, AHostPaletteReachesTheMovieAtItsNextPaletteChange)
{
    MovieScript t = SmallMovie();
    t.Palette(2, Shuffle);  /* the same colours again */
    OpenMovie(t);
    Update();
    ExpectFrame(0, Shuffle);
    SetGamePalette(1);      /* every game colour moves down one entry */
    Clear();
    Update();
    ExpectFrame(1, Shuffle);
    Clear();
    Update();
    ExpectFrame(2, [](int j) { return Shuffle(j) - 1; });
}

TEST_F(Movie, APausedMoviePlaysOnWithoutBeingCopied)
{
    OpenMovie(SmallMovie());
    Table().gdiSetPause(0, 0, 1);
    Update();
    EXPECT_EQ((std::vector<int>{MOV_SMACK_WAIT, MOV_SMACK_DO_FRAME, MOV_SMACK_NEXT_FRAME}), Ops());
    ExpectUntouched(Buffer(), Width(), Height(), SENTINEL);
    Table().gdiSetPause(0, 0, 0);
    SmackScript s = tPlaying.Script();
    const DWORD dwNotDue = 1;
    s.pdwWaits = &dwNotDue;
    s.nWaits = 1;
    SetSmackScript(s);
    Update();  /* the frame decoded while paused */
    ExpectFrame(0, Shuffle);
    Table().gdiSetPause(0, 0, 1);
    ResetCalls();
    for (int i = 0; i < 3; i++)
        Update();  /* two frames, then the end */
    EXPECT_EQ(0, tMovie.chKind);
    EXPECT_EQ(nullptr, tMovie.pSmack);
    const std::vector<int> ops = Ops();
    EXPECT_EQ(1, std::count(ops.begin(), ops.end(), MOV_SMACK_CLOSE));
}

/* With no window, a due frame is neither decoded nor stepped past. */
TEST_F(Movie, ADueFrameWithoutAWindowWaits)
{
    Close();
    ASSERT_EQ(1, Table().gdiOpenWindow(nullptr, 1));
    bOpen = true;
    OpenMovie(SmallMovie());
    Clear();
    Update();
    EXPECT_EQ((std::vector<int>{MOV_SMACK_WAIT}), Ops());
    EXPECT_EQ(0u, static_cast<Smack*>(tMovie.pSmack)->FrameNum);
    ExpectUntouched(Buffer(), Width(), Height(), SENTINEL);
    Close();
    Open(1);
    SetGamePalette();
    Clear();
    Update();
    ExpectFrame(0, Shuffle);
}

TEST_F(Movie, WithoutABackBufferNothingIsCopied)
{
    OpenMovie(SmallMovie());
    Update();
    Close();
    ResetCalls();
    Update();  /* plays on; no buffer to copy into */
    EXPECT_EQ((std::vector<int>{MOV_SMACK_WAIT, MOV_SMACK_DO_FRAME, MOV_SMACK_NEXT_FRAME}), Ops());
    Open(0);
    SetGamePalette();
    Clear();
    Update();
    ExpectFrame(2, Shuffle);
}

struct PlaceCase {
    int nWidth, nHeight;
    int nLeft, nBottom;
};

class MoviePlace : public Movie, public ::testing::WithParamInterface<PlaceCase> {};

/* Columns nLeft to nLeft + W - 1, rows nBottom - H to nBottom - 1, cut to the back buffer
 * (800 x 600) wherever the host puts it. */
TEST_P(MoviePlace, CoversItsRectangleCutToTheBuffer)
{
    const PlaceCase& tCase = GetParam();
    MovieScript t;
    t.nWidth = tCase.nWidth;
    t.nHeight = tCase.nHeight;
    t.nFrames = 1;
    t.frames = MovieFrames(t.nWidth, t.nHeight, 1);
    t.Palette(0, Shuffle);
    OpenMovie(t, tCase.nLeft, tCase.nBottom);
    Update();
    ExpectFrame(0, Shuffle);
}

INSTANTIATE_TEST_SUITE_P(Positions, MoviePlace, ::testing::Values(
    PlaceCase{16, 8, 100, 50},             /* inside */
    PlaceCase{16, 8, 0, 8},                /* top-left corner */
    PlaceCase{16, 8, 784, 600},            /* bottom-right corner */
    PlaceCase{16, 8, -5, 20},              /* cut on each side */
    PlaceCase{16, 8, 790, 20},
    PlaceCase{16, 8, 50, 3},
    PlaceCase{16, 8, 50, 605},
    PlaceCase{16, 8, -16, 20},             /* just outside each side */
    PlaceCase{16, 8, 800, 20},
    PlaceCase{16, 8, 50, 0},
    PlaceCase{16, 8, 50, 608},
    PlaceCase{16, 8, INT_MIN, INT_MIN},    /* the ends of the 32-bit range */
    PlaceCase{16, 8, INT_MAX, INT_MAX},
    PlaceCase{16, 8, INT_MIN, INT_MAX},
    PlaceCase{16, 8, INT_MAX - 8, 50},     /* right edge past INT_MAX */
    PlaceCase{16, 8, 50, INT_MIN + 4},     /* top row below INT_MIN */
    PlaceCase{1000, 700, -100, 650},       /* larger than the buffer every way */
    PlaceCase{1000, 700, 0, 700}));

/* The frame buffer, the remap and the ready flag exist once: a second record cannot open
 * while one holds them, and its close takes nothing from the one playing. */
TEST_F(Movie, AnotherRecordCannotOpenWhileAMovieHoldsTheFrameBuffer)
{
    OpenMovie(SmallMovie());
    MovieState tOther = {};
    Table().gdiMovieOpen("second.smk", &tOther, 's');
    EXPECT_EQ(0, tOther.chKind);
    EXPECT_EQ(nullptr, tOther.pSmack);
    Table().gdiMovieOpen("banner.bmp", &tOther, 'p');
    EXPECT_EQ(0, tOther.chKind);
    Table().gdiMovieUpdate(&tOther);
    Table().gdiMovieClose(&tOther);
    EXPECT_EQ(0, tOther.chKind);
    EXPECT_TRUE(Calls().empty());
    ExpectUntouched(Buffer(), Width(), Height(), SENTINEL);

    Update();
    ExpectFrame(0, Shuffle);
    Table().gdiMovieClose(&tMovie);
    EXPECT_EQ(nBaseBlocks, TukLiveBlocks());

    /* Now the second one may. */
    Table().gdiMovieOpen("second.smk", &tOther, 's');
    EXPECT_EQ('s', tOther.chKind);
    Table().gdiMovieClose(&tOther);
    EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
}

TEST_F(Movie, CloseGivesBackTheBufferThenTheMovie)
{
    OpenMovie(SmallMovie());
    const long long h = Handle();
    Table().gdiMovieClose(&tMovie);
    EXPECT_EQ((std::vector<Call>{MakeCall(MOV_TUK_FREE, {nFrameBuffer, 0, 240, 0}, "gdiSmack"),
                                 MakeCall(MOV_SMACK_CLOSE, {h})}),
              Calls());
    EXPECT_EQ(nullptr, tMovie.pSmack);
    EXPECT_EQ(0, tMovie.chKind);
    ResetCalls();
    Table().gdiMovieClose(&tMovie);  /* nothing left to give back */
    EXPECT_TRUE(Calls().empty());
}

}  // namespace

/* A movie made by our encoder played end to end through the driver: our video library decodes
 * it on its own frame clock, the driver copies every frame into the back buffer through the
 * remap of the game's palette, and the record closes itself at the movie's end. The frames are
 * decoded a second time here, through the library's exports, to know what each copy must show. */
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "HostSide.h"
#include "SmackApi.h"

namespace {

constexpr BYTE SENTINEL = 0xEE;
constexpr auto PLAY_LIMIT = std::chrono::seconds(5);  // 12 frames of 10 ms play in 0.13 s

std::string MoviePath(const char* pszName) { return std::string(VQ_TEST_DATA_DIR) + "/" + pszName; }

struct Colour {
    BYTE r, g, b;
    bool operator==(const Colour&) const = default;
};

/* The movie as the driver sees it: per frame the pixels, the palette the handle holds when the
 * frame falls due (it is read before the frame is decoded) and whether it is new. */
struct DecodedMovie {
    int nWidth = 0, nHeight = 0;
    std::vector<std::vector<BYTE>> aFrames;
    std::vector<std::array<Colour, 256>> aPalettes;
    std::vector<bool> abNewPalette;
};

DecodedMovie Decode(const std::string& path)
{
    DecodedMovie m;
    Smack* h = Smk().pfnOpen(path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA);
    if (!h) {
        ADD_FAILURE() << "the video library cannot open " << path;
        return m;
    }
    m.nWidth = int(h->Width);
    m.nHeight = int(h->Height);
    std::vector<BYTE> abBuffer(size_t(h->Width) * h->Height);
    Smk().pfnToBuffer(h, 0, 0, h->Width, h->Height, abBuffer.data(), 0);
    for (DWORD n = 0; h->FrameNum < h->Frames && n < h->Frames; n++) {
        m.abNewPalette.push_back(h->NewPalette != 0);
        std::array<Colour, 256> aPal;
        memcpy(aPal.data(), h->Palette, 768);
        m.aPalettes.push_back(aPal);
        Smk().pfnDoFrame(h);
        m.aFrames.push_back(abBuffer);
        Smk().pfnNextFrame(h);
    }
    Smk().pfnClose(h);
    return m;
}

/* Two game palettes, each holding every colour the movie shows exactly once, at indexes
 * scattered by different odd strides: the nearest colour of each is itself, and no movie index
 * keeps its number. The entries left over get a colour the movie's scale cannot show. */
std::vector<PALETTEENTRY> GamePalette(const DecodedMovie& m, int nStride, int nOffset)
{
    std::vector<Colour> aUsed;
    for (size_t f = 0; f < m.aFrames.size(); f++)
        for (BYTE b : m.aFrames[f]) {
            const Colour c = m.aPalettes[f][b];
            if (std::find(aUsed.begin(), aUsed.end(), c) == aUsed.end())
                aUsed.push_back(c);
        }
    EXPECT_LE(aUsed.size(), 256u);
    std::vector<PALETTEENTRY> v(256, PALETTEENTRY{1, 2, 3, 0});
    for (size_t i = 0; i < aUsed.size() && i < 256; i++)
        v[(i * nStride + nOffset) & 255] = {aUsed[i].r, aUsed[i].g, aUsed[i].b, 0};
    return v;
}

struct Placement {
    const char* pszName;
    int nMode;
    /* Left edge and the row below the movie, from the buffer's and the movie's sizes. */
    int (*pfnLeft)(int nBufferWidth, int nMovieWidth);
    int (*pfnBottom)(int nBufferHeight, int nMovieHeight);
};

const Placement PLACEMENTS[] = {
    {"inside, 640 x 480", 0, [](int, int) { return 300; }, [](int, int) { return 200; }},
    {"top left corner, 800 x 600", 1, [](int, int) { return 0; }, [](int, int h) { return h; }},
    {"bottom right corner, 1344 x 700", 3, [](int w, int mw) { return w - mw; },
     [](int h, int) { return h; }},
};

class MoviePlay : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        movie = Decode(MoviePath("play64.smk"));
        ASSERT_EQ(12u, movie.aFrames.size());
        ASSERT_EQ(64, movie.nWidth);
        ASSERT_EQ(48, movie.nHeight);
    }
    /* A test that stopped half-way leaves no movie open for the next one. */
    void TearDown() override
    {
        Table().gdiMovieClose(&tMovie);
        DriverTest::TearDown();
    }

    /* Where the buffer differs from what an update must leave: the movie's frame k in the
     * colours of aGame (the host palette the remap was built against), SENTINEL elsewhere;
     * k < 0 for nothing copied yet. */
    ::testing::AssertionResult Shows(int k, const std::vector<PALETTEENTRY>& aGame, int nLeft,
                                     int nBottom, bool bWholeBuffer) const
    {
        const BYTE* pb = Buffer();
        const int nW = Width(), nH = Height(), nTop = nBottom - movie.nHeight;
        const int y0 = bWholeBuffer ? 0 : std::max(0, nTop - 1);
        const int y1 = bWholeBuffer ? nH : std::min(nH, nBottom + 1);
        const int x0 = bWholeBuffer ? 0 : std::max(0, nLeft - 1);
        const int x1 = bWholeBuffer ? nW : std::min(nW, nLeft + movie.nWidth + 1);
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const BYTE b = pb[y * nW + x];
                const int r = y - nTop, c = x - nLeft;
                if (k < 0 || r < 0 || r >= movie.nHeight || c < 0 || c >= movie.nWidth) {
                    if (b != SENTINEL)
                        return ::testing::AssertionFailure()
                               << "buffer (" << x << ", " << y << ") written, frame " << k;
                    continue;
                }
                const Colour want = movie.aPalettes[k][movie.aFrames[k][r * movie.nWidth + c]];
                const Colour have = {aGame[b].peRed, aGame[b].peGreen, aGame[b].peBlue};
                if (!(want == have))
                    return ::testing::AssertionFailure()
                           << "frame " << k << " row " << r << " column " << c << ": index "
                           << int(b) << " shows " << int(have.r) << "," << int(have.g) << ","
                           << int(have.b) << ", the movie " << int(want.r) << "," << int(want.g)
                           << "," << int(want.b);
            }
        return ::testing::AssertionSuccess();
    }

    void FillMovieArea(int nLeft, int nBottom)
    {
        BYTE* pb = Buffer();
        for (int y = nBottom - movie.nHeight; y < nBottom; y++)
            memset(pb + y * Width() + nLeft, SENTINEL, movie.nWidth);
    }

    DecodedMovie movie;
    MovieState tMovie = {};
};

}  // namespace

/* Every frame is seen in turn, in the colours of the host palette that was in force at the
 * movie's last palette change: the host's own change after frame 5 reaches the copy only with
 * the movie's next palette, at frame 8. Between the checks the movie's area is overwritten,
 * so each update must copy its frame again. */
TEST_F(MoviePlay, EveryFrameReachesTheBufferAndTheMovieClosesItself)
{
    const std::vector<PALETTEENTRY> aFirst = GamePalette(movie, 97, 31);
    const std::vector<PALETTEENTRY> aSecond = GamePalette(movie, 151, 7);
    for (const Placement& p : PLACEMENTS) {
        SCOPED_TRACE(p.pszName);
        Open(p.nMode);
        Table().gdiSetPalette(aFirst.data());
        const int nBaseBlocks = TukLiveBlocks();
        tMovie = {};
        tMovie.nLeft = p.pfnLeft(Width(), movie.nWidth);
        tMovie.nBottom = p.pfnBottom(Height(), movie.nHeight);
        const std::string path = MoviePath("play64.smk");
        Table().gdiMovieOpen(path.c_str(), &tMovie, 's');
        ASSERT_EQ('s', tMovie.chKind);
        ASSERT_NE(nullptr, tMovie.pSmack);
        FillBuffer(SENTINEL);

        const std::vector<PALETTEENTRY>* pHost = &aFirst;    // what the host set last
        const std::vector<PALETTEENTRY>* pRemap = nullptr;   // what the remap was built from
        std::vector<int> anCopies(movie.aFrames.size(), 0);
        int nLastSeen = -1;
        const auto tEnd = std::chrono::steady_clock::now() + PLAY_LIMIT;
        while (tMovie.chKind == 's' && std::chrono::steady_clock::now() < tEnd) {
            Table().gdiMovieUpdate(&tMovie);
            if (tMovie.chKind != 's')
                break;
            const int k = int(static_cast<Smack*>(tMovie.pSmack)->FrameNum) - 1;
            ASSERT_GE(k, nLastSeen) << "the movie stepped back";
            ASSERT_LT(k, int(movie.aFrames.size()));
            const bool bNew = k != nLastSeen;
            if (bNew && movie.abNewPalette[k])
                pRemap = pHost;
            ASSERT_TRUE(k < 0 || pRemap) << "frame " << k << " has no palette yet";
            ASSERT_TRUE(Shows(k, k < 0 ? *pHost : *pRemap, tMovie.nLeft, tMovie.nBottom, bNew));
            if (k >= 0)
                anCopies[k]++;
            nLastSeen = k;
            if (k == 5 && pHost == &aFirst) {
                Table().gdiSetPalette(aSecond.data());
                pHost = &aSecond;
            }
            FillMovieArea(tMovie.nLeft, tMovie.nBottom);
        }
        ASSERT_EQ(0, tMovie.chKind) << "the movie did not end within "
                                    << PLAY_LIMIT.count() << " s";
        EXPECT_EQ(nullptr, tMovie.pSmack);
        EXPECT_EQ(nBaseBlocks, TukLiveBlocks()) << "the frame buffer was not given back";
        for (size_t k = 0; k < anCopies.size(); k++)
            EXPECT_GT(anCopies[k], 0) << "frame " << k << " never copied";
        EXPECT_EQ(&aSecond, pRemap) << "the movie's last palette change was not seen";

        /* An ended record stays closed: later updates copy nothing. */
        Table().gdiMovieUpdate(&tMovie);
        EXPECT_EQ(0, tMovie.chKind);
        EXPECT_TRUE(Shows(-1, aFirst, tMovie.nLeft, tMovie.nBottom, true));
        Close();
    }
}

/* A pause stops the copies, not the playing: the movie runs to its end and closes while paused,
 * and nothing reaches the buffer. */
TEST_F(MoviePlay, PausedMovieRunsToItsEndWithoutCopying)
{
    Open(0);
    const std::vector<PALETTEENTRY> aGame = GamePalette(movie, 97, 31);
    Table().gdiSetPalette(aGame.data());
    const int nBaseBlocks = TukLiveBlocks();
    tMovie.nLeft = 17;
    tMovie.nBottom = 99;
    const std::string path = MoviePath("play64.smk");
    Table().gdiMovieOpen(path.c_str(), &tMovie, 's');
    ASSERT_EQ('s', tMovie.chKind);
    FillBuffer(SENTINEL);
    Table().gdiSetPause(0, 0, 1);
    int nLastFrame = -1;
    const auto tEnd = std::chrono::steady_clock::now() + PLAY_LIMIT;
    while (tMovie.chKind == 's' && std::chrono::steady_clock::now() < tEnd) {
        Table().gdiMovieUpdate(&tMovie);
        if (tMovie.chKind == 's')
            nLastFrame = int(static_cast<Smack*>(tMovie.pSmack)->FrameNum) - 1;
    }
    Table().gdiSetPause(0, 0, 0);
    ASSERT_EQ(0, tMovie.chKind) << "the paused movie did not end within "
                                << PLAY_LIMIT.count() << " s";
    EXPECT_EQ(int(movie.aFrames.size()) - 1, nLastFrame);
    EXPECT_EQ(nBaseBlocks, TukLiveBlocks());
    EXPECT_TRUE(Shows(-1, aGame, tMovie.nLeft, tMovie.nBottom, true));
}

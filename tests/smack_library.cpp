// The video library stand-in from the driver's side: movies written by the suites' writer,
// played through the six exports, frame by frame against the pictures they were made from.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "MovieFile.h"
#include "Movies.h"
#include "SmackApi.h"

using namespace smktest;

namespace {

// Buffers are filled with this byte before the library gets them, so a byte it never wrote still
// reads 0xEE. Shown uses the same value for rows that must stay untouched.
constexpr uint8_t kSentinel = 0xEE;

struct Played {
    std::vector<std::vector<uint8_t>> aFrames;
    std::vector<std::array<uint8_t, 768>> aPalettes;
    std::vector<DWORD> adwNewPalette;
};

// Plays as the driver does: the palette is read before the frame is decoded.
Played Play(Smack* h, std::vector<uint8_t>& abBuffer)
{
    Played p;
    // The second condition bounds the loop should FrameNum stop advancing. With Frames at 3 a
    // stuck movie ends after 4 passes, and the caller's check on the number of frames then fails
    // instead of the test hanging.
    for (DWORD n = 0; h->FrameNum < h->Frames && n <= h->Frames; n++) {
        p.adwNewPalette.push_back(h->NewPalette);
        std::array<uint8_t, 768> abPal;
        memcpy(abPal.data(), h->Palette, 768);
        p.aPalettes.push_back(abPal);
        EXPECT_EQ(Smk().pfnDoFrame(h), 0u) << "frame " << h->FrameNum;
        // The whole buffer is copied, because the next frame is decoded into the same memory.
        p.aFrames.push_back(abBuffer);
        Smk().pfnNextFrame(h);
    }
    return p;
}

// What the caller's buffer shows of a stored picture: rows doubled, or every other row.
std::vector<uint8_t> Shown(const std::vector<uint8_t>& abPicture, uint32_t nWidth, uint32_t nHeight,
                           uint32_t dwFlags)
{
    // Bit 4 doubles each row, and bit 2 alone leaves the odd rows unwritten; with both set, bit 4
    // wins. For a picture 2 rows high, bit 4 gives picture rows 0, 0, 1, 1, while bit 2 gives 0,
    // sentinel, 1, sentinel.
    if (!(dwFlags & 6))
        return abPicture;
    std::vector<uint8_t> ab(size_t(nWidth) * nHeight * 2, kSentinel);
    for (uint32_t y = 0; y < 2 * nHeight; y++)
        if ((dwFlags & 4) || !(y & 1))
            memcpy(&ab[size_t(y) * nWidth], &abPicture[size_t(y / 2) * nWidth], nWidth);
    return ab;
}

uint32_t Le32(const std::vector<uint8_t>& ab, size_t off)
{
    // The top byte is made unsigned before the shift, since a value of 0x80 or more shifted by 24
    // does not fit a signed int. There is no range check: off + 3 must lie inside the vector.
    return ab[off] | ab[off + 1] << 8 | ab[off + 2] << 16 | uint32_t(ab[off + 3]) << 24;
}

// File offset of chunk n.
size_t ChunkOffset(const std::vector<uint8_t>& ab, uint32_t n)
{
    // Bit 0 of the flags at offset 20 means one more chunk is stored than the frame count at
    // offset 12 says. It has table entries too, so leaving it out would put every chunk offset 5
    // bytes too low.
    uint32_t nChunks = Le32(ab, 12) + (Le32(ab, 20) & 1);
    // The header takes 104 bytes, then each chunk has a 4-byte size and a 1-byte type, then come
    // the trees, whose length is at offset 52. With 3 frames and bit 0 set, the first chunk starts
    // at 104 + 20 + the trees' length.
    size_t off = 104 + 5 * size_t(nChunks) + Le32(ab, 52);
    // The low two bits of a size entry are not part of the length: an entry of 0x103 moves the
    // offset by 0x100.
    for (uint32_t i = 0; i < n; i++)
        off += Le32(ab, 104 + 4 * i) & ~3u;
    return off;
}

}  // namespace

TEST(SmackLibrary, PlaysEveryFrameAndPaletteOfEachMovie)
{
    for (const MovieCase& c : MovieCases()) {
        SCOPED_TRACE(c.pszName);
        MoviePlan m = c.pfnMake();
        Encoded enc = Encode(m);
        MovieFile file(enc.abFile, c.pszName);
        Smack* h = Smk().pfnOpen(file.path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA);
        ASSERT_NE(h, nullptr);
        // With bit 0 set the plan's last picture is the extra one, which the library must not
        // count: 4 pictures give 3 frames.
        const uint32_t nShownFrames = uint32_t(m.aFrames.size()) - (m.dwFlags & 1);
        const uint32_t nHeight = m.dwFlags & 6 ? 2 * m.nHeight : m.nHeight;
        EXPECT_EQ(h->Width, m.nWidth);
        EXPECT_EQ(h->Height, nHeight);
        EXPECT_EQ(h->Frames, nShownFrames);
        EXPECT_EQ(h->FrameNum, 0u);

        std::vector<uint8_t> abBuffer(size_t(m.nWidth) * nHeight, kSentinel);
        // The pitch equals the movie's width, so the buffer has no gaps and can be compared as a
        // whole with what Shown returns.
        Smk().pfnToBuffer(h, 0, 0, m.nWidth, nHeight, abBuffer.data(), 0);
        Played p = Play(h, abBuffer);
        ASSERT_EQ(p.aFrames.size(), nShownFrames);
        for (uint32_t f = 0; f < nShownFrames; f++) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            EXPECT_EQ(p.aFrames[f], Shown(m.aFrames[f].abPixels, m.nWidth, m.nHeight, m.dwFlags));
            EXPECT_EQ(p.aPalettes[f], enc.aPalettes[f]);
            // Only zero against nonzero is compared; the exact value of NewPalette is left open.
            EXPECT_EQ(p.adwNewPalette[f] != 0, m.aFrames[f].bPalette);
        }

        // Past the last frame nothing is decoded and the frame number stays at the count.
        EXPECT_EQ(h->FrameNum, h->Frames);
        // The last picture is wiped from the buffer, so that a write by the refused DoFrame below
        // would show.
        std::fill(abBuffer.begin(), abBuffer.end(), kSentinel);
        EXPECT_NE(Smk().pfnDoFrame(h), 0u);
        Smk().pfnNextFrame(h);
        EXPECT_EQ(h->FrameNum, h->Frames);
        EXPECT_TRUE(std::all_of(abBuffer.begin(), abBuffer.end(), [](uint8_t b) { return b == kSentinel; }));
        Smk().pfnClose(h);
    }
}

// FrameTime keeps the header's sign and unit: -6667, which is 66.67 ms, comes back as -6667. Only
// a rate of 0 is replaced.
TEST(SmackLibrary, FrameTimeComesFromTheHeader)
{
    struct Case {
        int32_t nRate;
        LONG nFrameTime;
    } aCases[] = {
        {66, 66},        // milliseconds
        {-6667, -6667},  // units of 10 us
        {0, 100},        // no rate: ten frames a second
    };
    for (const Case& c : aCases) {
        MovieFile file(Encode(RandomMovie(20, {.nFrames = 1, .nRate = c.nRate})).abFile);
        Smack* h = Smk().pfnOpen(file.path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->FrameTime, c.nFrameTime) << "rate " << c.nRate;
        Smk().pfnClose(h);
    }
}

// Each case places the movie somewhere in a buffer of its own and checks every byte: the part of
// the picture that fits must be there, and everything around it must still be the sentinel.
TEST(SmackLibrary, WritesOnlyInsideTheDestination)
{
    // A 16 x 8 movie of one frame of distinct pixels.
    MoviePlan m = RandomMovie(21, {.nWidth = 16, .nHeight = 8, .nFrames = 1, .nColours = 200,
                                   .aeKinds = {Block::Full}});
    MovieFile file(Encode(m).abFile);
    struct Case {
        const char* pszWhat;
        DWORD dwLeft, dwTop, dwPitch, dwDestHeight;
    } aCases[] = {
        {"inside", 3, 2, 24, 12},
        {"exactly the movie", 0, 0, 16, 8},
        {"right edge cut", 10, 0, 20, 8},
        {"bottom edge cut", 0, 5, 16, 9},
        {"pitch narrower than the movie", 0, 0, 7, 8},
        {"left at the pitch", 20, 0, 20, 8},
        {"top at the height", 0, 8, 16, 8},
        {"left near 2^32", 0xFFFFFFF8u, 0, 16, 8},
        {"top near 2^32", 0, 0xFFFFFFFFu, 16, 8},
        {"both cut", 12, 6, 18, 10},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        Smack* h = Smk().pfnOpen(file.path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA);
        ASSERT_NE(h, nullptr);
        // The buffer is exactly pitch times height. At left 10 with a pitch of 20, columns 10 to
        // 19 show movie columns 0 to 9, and the other 6 must be dropped, not carried into the next
        // row.
        std::vector<uint8_t> abBuffer(size_t(c.dwPitch) * c.dwDestHeight, kSentinel);
        Smk().pfnToBuffer(h, c.dwLeft, c.dwTop, c.dwPitch, c.dwDestHeight, abBuffer.data(), 0);
        EXPECT_EQ(Smk().pfnDoFrame(h), 0u);
        for (uint64_t y = 0; y < c.dwDestHeight; y++)
            for (uint64_t x = 0; x < c.dwPitch; x++) {
                // These differences wrap when x or y is left of or above the movie, so bInside
                // tests x and y themselves first, and the picture is indexed only when it holds.
                // The 64-bit counters matter near 2^32: in 32 bits, left 0xFFFFFFF8 plus 8 is 0,
                // which would bring movie columns 8 to 15 back in at the left edge.
                uint64_t mx = x - c.dwLeft, my = y - c.dwTop;
                bool bInside = x >= c.dwLeft && y >= c.dwTop && mx < m.nWidth && my < m.nHeight;
                uint8_t bWant = bInside ? m.aFrames[0].abPixels[my * m.nWidth + mx] : kSentinel;
                ASSERT_EQ(abBuffer[y * c.dwPitch + x], bWant) << "at " << x << ", " << y;
            }
        Smk().pfnClose(h);
    }
}

// Covers both ways of having no destination: none set yet for the first frame, and a null one set
// before the second.
TEST(SmackLibrary, DecodesWithoutADestination)
{
    MovieFile file(Encode(RandomMovie(22, {})).abFile);
    Smack* h = Smk().pfnOpen(file.path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Smk().pfnDoFrame(h), 0u);
    Smk().pfnToBuffer(h, 0, 0, 32, 16, nullptr, 0);
    Smk().pfnNextFrame(h);
    EXPECT_EQ(Smk().pfnDoFrame(h), 0u);
    Smk().pfnClose(h);
}

// The frames are the movie's own: a new buffer, or one the caller drew on, gets the whole
// frame, void blocks included.
TEST(SmackLibrary, VoidBlocksShowThePreviousFrameNotTheBuffer)
{
    MoviePlan m = RandomMovie(23, {.nFrames = 2});
    MovieFile file(Encode(m).abFile);
    Smack* h = Smk().pfnOpen(file.path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> abFirst(32 * 16, kSentinel), abSecond(32 * 16, kSentinel);
    Smk().pfnToBuffer(h, 0, 0, 32, 16, abFirst.data(), 0);
    EXPECT_EQ(Smk().pfnDoFrame(h), 0u);
    Smk().pfnNextFrame(h);
    // The destination changes between the frames. This buffer never held frame 0, so a void block
    // that was merely skipped would leave sentinels in it.
    Smk().pfnToBuffer(h, 0, 0, 32, 16, abSecond.data(), 0);
    EXPECT_EQ(Smk().pfnDoFrame(h), 0u);
    EXPECT_EQ(abSecond, m.aFrames[1].abPixels);
    Smk().pfnClose(h);
}

TEST(SmackLibrary, RefusesFilesThatAreNotMovies)
{
    // Each case damages one place in a fresh copy of this good file, so a refusal can be put down
    // to that place alone.
    const std::vector<uint8_t> abGood = Encode(RandomMovie(24, {})).abFile;
    struct Case {
        const char* pszWhat;
        size_t off;
        uint32_t dwValue;
    } aCases[] = {
        {"signature", 0, 0x334B4D53},  // "SMK3"
        {"width 0", 4, 0},
        {"height 0", 8, 0},
        {"no frames", 12, 0},
        {"width past the limit", 4, 100000},
        {"frame count far past the file", 12, 0x7FFFFFFF},
        {"trees past the end of the file", 52, 0x00FFFFFF},
        {"a frame past the end of the file", 104 + 4, 0x01000000},
        {"a tree table too small for its tree", 64, 8},
        {"first frame's palette chunk of length 0", 0, 0},  // patched below
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        std::vector<uint8_t> ab = abGood;
        // Offset 0 with value 0 marks the palette case. Its place depends on the size of the
        // trees, so it has to be computed and cannot stand in the table.
        if (c.off == 0 && c.dwValue == 0)
            ab[ChunkOffset(ab, 0)] = 0;
        else
            PutLe32(ab, c.off, c.dwValue);
        MovieFile file(ab);
        Smack* h = Smk().pfnOpen(file.path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA);
        // A failure here does not end the test, so the remaining cases still run; a movie opened
        // by mistake is closed first.
        EXPECT_EQ(h, nullptr);
        if (h)
            Smk().pfnClose(h);
    }
    EXPECT_EQ(Smk().pfnOpen(TempPath("smackdec_no_such_movie.smk").c_str(), SMACKTRACKS, SMACKAUTOEXTRA), nullptr);
    EXPECT_EQ(Smk().pfnOpen(nullptr, SMACKTRACKS, SMACKAUTOEXTRA), nullptr);
}

TEST(SmackLibrary, RefusesATreeBitStreamOfOnlyNodes)
{
    Encoded enc = Encode(RandomMovie(25, {}));
    std::vector<uint8_t> ab = enc.abFile;
    // Only the trees' bytes are overwritten. In a stream of one bits no leaf ever comes, so the
    // reader has to give up by itself.
    std::fill(ab.begin() + long(enc.offTrees), ab.begin() + long(enc.offTrees + enc.cbTrees), 0xFF);
    MovieFile file(ab);
    EXPECT_EQ(Smk().pfnOpen(file.path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA), nullptr);
}

TEST(SmackLibrary, RefusesEveryTruncatedFile)
{
    // Flag 1 adds the extra chunk at the end, so cuts inside it must be refused as well, although
    // Frames does not count it. Every length from 0 to one byte short of the whole file is tried.
    const std::vector<uint8_t> abGood =
        Encode(RandomMovie(26, {.nWidth = 8, .nHeight = 8, .nFrames = 3, .dwFlags = 1})).abFile;
    for (size_t n = 0; n < abGood.size(); n++) {
        MovieFile file(std::vector<uint8_t>(abGood.begin(), abGood.begin() + long(n)));
        Smack* h = Smk().pfnOpen(file.path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA);
        EXPECT_EQ(h, nullptr) << "cut to " << n << " of " << abGood.size() << " bytes";
        if (h)
            Smk().pfnClose(h);
    }
}

TEST(SmackLibrary, ABrokenFrameEndsTheMovieThere)
{
    // A palette and audio in every frame give the second chunk all the parts that the cases
    // damage.
    const std::vector<uint8_t> abGood = Encode(RandomMovie(
        27, {.nFrames = 3, .aeKinds = {Block::Full}, .nPaletteEvery = 1, .bAudio = true})).abFile;
    const size_t offSecond = ChunkOffset(abGood, 1);
    const uint32_t cbSecond = Le32(abGood, 104 + 4) & ~3u;
    // A chunk starts with its palette, whose first byte is the palette's length in units of 4
    // bytes. If that byte is 3, the audio's length field is at off + 12, which is where the audio
    // cases write.
    struct Case {
        const char* pszWhat;
        void (*pfnBreak)(std::vector<uint8_t>&, size_t offChunk, uint32_t cbChunk);
        bool bBreaksOnStep;  // found when the frame is stepped to, before it is decoded
    } aCases[] = {
        {"palette chunk of length 0", [](auto& ab, size_t off, uint32_t) { ab[off] = 0; }, true},
        {"palette chunk longer than its frame", [](auto& ab, size_t off, uint32_t) { ab[off] = 0xFF; }, true},
        {"audio chunk longer than its frame",
         [](auto& ab, size_t off, uint32_t) { PutLe32(ab, off + ab[off] * 4u, 0x10000); }, true},
        {"audio chunk shorter than its length field",
         [](auto& ab, size_t off, uint32_t) { PutLe32(ab, off + ab[off] * 4u, 2); }, true},
        // The frame's size cut to its palette and audio: the video runs out.
        {"video data cut short",
         [](auto& ab, size_t off, uint32_t) {
             // The type bytes follow the size table, and + 1 picks the second frame's. This holds
             // only for a movie without the extra chunk that ChunkOffset allows for.
             const uint8_t bType = ab[104 + 4 * Le32(ab, 12) + 1];
             size_t p = off + ab[off] * 4u;
             // Bits 1 to 7 of the type each announce an audio chunk, whose length field counts
             // itself, so adding it leads straight to the next part.
             for (int t = 0; t < 7; t++)
                 if (bType >> (t + 1) & 1)
                     p += Le32(ab, p);
             // Four bytes of video are left, so the step to this frame finds its palette and audio
             // whole and only the decoding fails.
             PutLe32(ab, 104 + 4, uint32_t(p - off + 4));
         },
         false},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        std::vector<uint8_t> ab = abGood;
        c.pfnBreak(ab, offSecond, cbSecond);
        MovieFile file(ab);
        Smack* h = Smk().pfnOpen(file.path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA);
        // Opening must succeed, since the damage is in the second frame; a zero palette length in
        // the first one is refused at once in RefusesFilesThatAreNotMovies.
        ASSERT_NE(h, nullptr);
        std::vector<uint8_t> abBuffer(32 * 16, kSentinel);
        Smk().pfnToBuffer(h, 0, 0, 32, 16, abBuffer.data(), 0);
        EXPECT_EQ(Smk().pfnDoFrame(h), 0u);
        Smk().pfnNextFrame(h);
        // With 3 frames, damage found on the step takes FrameNum from 0 straight to 3. Otherwise
        // it goes to 1, and the failed decode moves it to 3.
        if (c.bBreaksOnStep) {
            EXPECT_EQ(h->FrameNum, h->Frames);
            EXPECT_EQ(h->NewPalette, 0u);
            EXPECT_NE(Smk().pfnDoFrame(h), 0u);
        } else {
            EXPECT_EQ(h->FrameNum, 1u);
            EXPECT_NE(Smk().pfnDoFrame(h), 0u);
            EXPECT_EQ(h->FrameNum, h->Frames);
        }
        Smk().pfnClose(h);
    }
}

TEST(SmackLibrary, WaitHoldsEachFrameForItsTime)
{
    RandomOptions o;
    o.nFrames = 3;
    o.nRate = 60000;  // a minute a frame
    MovieFile slow(Encode(RandomMovie(28, o)).abFile, "slow");
    Smack* h = Smk().pfnOpen(slow.path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Smk().pfnWait(h), 0u) << "the first frame is due at once";
    Smk().pfnDoFrame(h);
    Smk().pfnNextFrame(h);
    // Nonzero means the frame is not due yet; 20 ms later it still must not be, out of 60000.
    EXPECT_NE(Smk().pfnWait(h), 0u);
    Sleep(20);
    EXPECT_NE(Smk().pfnWait(h), 0u);
    Smk().pfnClose(h);

    o.nRate = -1;  // 10 us a frame: due by the next tick of the clock
    MovieFile fast(Encode(RandomMovie(28, o)).abFile, "fast");
    h = Smk().pfnOpen(fast.path.c_str(), SMACKTRACKS, SMACKAUTOEXTRA);
    ASSERT_NE(h, nullptr);
    Smk().pfnDoFrame(h);
    Smk().pfnNextFrame(h);
    // The unsigned difference of two tick counts stays right when the counter wraps. The limit of
    // 3 s turns an endless wait into a failure.
    DWORD dwStart = GetTickCount();
    while (Smk().pfnWait(h) != 0)
        if (GetTickCount() - dwStart > 3000)
            FAIL() << "a frame due after 10 us was still not due after 3 s";
        else
            Sleep(1);
    Smk().pfnClose(h);
}

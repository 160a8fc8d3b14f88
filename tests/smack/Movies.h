// The decoder suites' movies: pictures drawn block by block in a chosen kind, so each movie's
// frames are known before it is written. Shared by the suites, the fuzz seeds and the benchmark.
#pragma once

#include <random>

#include "SmkWriter.h"

namespace smktest {

struct RandomOptions {
    bool bSmk4 = false;
    uint32_t nWidth = 32, nHeight = 16;
    int nFrames = 4;       // the ring frame included when dwFlags has 1
    uint32_t dwFlags = 0;
    bool bCache = false;
    int nColours = 16;     // pixels take values below this
    std::vector<Block> aeKinds = {};  // kinds to choose from; empty: every kind the version has
    int nPaletteEvery = 2; // a palette chunk on every n-th frame (frame 0 always has one)
    bool bAudio = false;
    int32_t nRate = 100;
};

// A block of the given kind, drawn over the previous frame's pixels.
inline void DrawBlock(std::vector<uint8_t>& ab, uint32_t nWidth, uint32_t bx, uint32_t by, Block e,
                      std::mt19937& rng, int nColours)
{
    auto at = [&](int x, int y) -> uint8_t& { return ab[size_t(by * 4 + y) * nWidth + bx * 4 + x]; };
    auto colour = [&] { return uint8_t(rng() % unsigned(nColours)); };
    uint8_t c[8];
    for (uint8_t& v : c)
        v = colour();
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            switch (e) {
            case Block::Solid: at(x, y) = c[0]; break;
            case Block::Mono: at(x, y) = rng() & 1 ? c[0] : c[1]; break;
            case Block::Full: at(x, y) = colour(); break;
            case Block::Double: at(x, y) = c[y / 2 * 2 + x / 2]; break;
            case Block::Half: at(x, y) = c[y / 2 * 4 + x]; break;
            case Block::Void: break;
            }
        }
}

inline PaletteOps RandomPalette(std::mt19937& rng, bool bFirst)
{
    if (bFirst)
        return PaletteOps::All([&](int) {
            return std::array<int, 3>{int(rng() % 64), int(rng() % 64), int(rng() % 64)};
        });
    // Keep, copy and literal entries mixed, ending exactly at entry 256.
    PaletteOps p;
    int i = 0;
    while (i < 256) {
        int nLeft = 256 - i;
        switch (rng() % 3) {
        case 0: {
            int n = 1 + int(rng() % std::min(128, nLeft));
            p.Keep(n);
            i += n;
            break;
        }
        case 1: {
            int n = 1 + int(rng() % std::min(64, nLeft));
            p.Copy(n, int(rng() % unsigned(256 - n + 1)));
            i += n;
            break;
        }
        default:
            p.Rgb(int(rng() % 64), int(rng() % 64), int(rng() % 64));
            i++;
        }
    }
    return p;
}

inline MoviePlan RandomMovie(unsigned nSeed, const RandomOptions& o)
{
    std::mt19937 rng(nSeed);
    MoviePlan m{.bSmk4 = o.bSmk4, .nWidth = o.nWidth, .nHeight = o.nHeight, .nRate = o.nRate,
                .dwFlags = o.dwFlags, .bCache = o.bCache};
    std::vector<Block> aeKinds = o.aeKinds;
    if (aeKinds.empty()) {
        aeKinds = {Block::Solid, Block::Mono, Block::Full, Block::Void};
        if (o.bSmk4)
            aeKinds.insert(aeKinds.end(), {Block::Double, Block::Half});
    }
    std::vector<uint8_t> abPrevious(size_t(o.nWidth) * o.nHeight, 0);
    for (int f = 0; f < o.nFrames; f++) {
        FramePlan fr;
        fr.abPixels = abPrevious;
        for (uint32_t by = 0; by < o.nHeight / 4; by++)
            for (uint32_t bx = 0; bx < o.nWidth / 4; bx++) {
                Block e = aeKinds[rng() % aeKinds.size()];
                DrawBlock(fr.abPixels, o.nWidth, bx, by, e, rng, o.nColours);
                fr.aeBlocks.push_back(e);
            }
        if (f == 0 || (o.nPaletteEvery > 0 && f % o.nPaletteEvery == 0)) {
            fr.bPalette = true;
            fr.tPalette = RandomPalette(rng, f == 0);
        }
        if (o.bAudio) {
            fr.aabAudio.resize(3);
            // FFmpeg takes an audio chunk of 5 to 7 bytes for a broken frame.
            fr.aabAudio[0].assign(4 + rng() % 40, uint8_t(rng()));
            if (f % 2)
                fr.aabAudio[2].assign(7, 0x80);
        }
        abPrevious = fr.abPixels;
        m.aFrames.push_back(std::move(fr));
    }
    return m;
}

// Runs of every stored length: 2048 solid blocks, then 1024 void, 512 solid, 256 mono,
// 128 full and a tail of short runs.
inline MoviePlan LongRunMovie()
{
    std::mt19937 rng(7);
    MoviePlan m;
    m.nWidth = 256;
    m.nHeight = 128;
    FramePlan f0;
    f0.abPixels.assign(256 * 128, 9);
    f0.aeBlocks.assign(2048, Block::Solid);
    f0.bPalette = true;
    f0.tPalette = RandomPalette(rng, true);
    m.aFrames.push_back(f0);
    FramePlan f1;
    f1.abPixels = f0.abPixels;
    const Block kShort[] = {Block::Solid, Block::Mono, Block::Full, Block::Void};
    for (uint32_t b = 0; b < 2048; b++) {
        Block e = b < 1024 ? Block::Void : b < 1536 ? Block::Solid : b < 1792 ? Block::Mono
                  : b < 1920 ? Block::Full : kShort[rng() % 4];
        if (e == Block::Solid && b < 1536) {
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < 4; x++)
                    f1.abPixels[size_t(b / 64 * 4 + y) * 256 + b % 64 * 4 + x] = 200;
        } else {
            DrawBlock(f1.abPixels, 256, b % 64, b / 64, e, rng, 256);
        }
        f1.aeBlocks.push_back(e);
    }
    m.aFrames.push_back(f1);
    return m;
}

struct MovieCase {
    const char* pszName;
    MoviePlan (*pfnMake)();
};

// The table every decoder suite runs: each row is a movie that needs one more part of the format.
inline const std::vector<MovieCase>& MovieCases()
{
    static const std::vector<MovieCase> aCases = {
        {"Smk2AllKinds", [] { return RandomMovie(1, {}); }},
        {"Smk4SubTypes", [] { return RandomMovie(2, {.bSmk4 = true, .nFrames = 6}); }},
        // Values from all three cache slots, and caches starting afresh each frame.
        {"Caches", [] { return RandomMovie(3, {.bSmk4 = true, .nFrames = 5, .bCache = true, .nColours = 4}); }},
        {"RingFrame", [] { return RandomMovie(4, {.nFrames = 5, .dwFlags = 1}); }},
        {"AudioSkipped", [] { return RandomMovie(5, {.bAudio = true}); }},
        // Codes longer than the decoder's lookup table: thousands of distinct FULL values.
        {"DeepTrees", [] { return RandomMovie(6, {.nWidth = 64, .nHeight = 64, .nFrames = 3, .nColours = 256,
                                                  .aeKinds = {Block::Full, Block::Full, Block::Mono}}); }},
        {"LongRuns", LongRunMovie},
        // Trees of one leaf (codes of no bits) and byte trees left out.
        {"OneLeafTrees", [] { MoviePlan m = RandomMovie(8, {.nFrames = 2, .nColours = 1,
                                                            .aeKinds = {Block::Mono, Block::Void}});
                               m.bAbsentZeroBytes = true; return m; }},
        {"InterlacedFlag", [] { return RandomMovie(9, {.nFrames = 3, .dwFlags = 2}); }},
        {"DoubledFlag", [] { return RandomMovie(10, {.bSmk4 = true, .nFrames = 3, .dwFlags = 4}); }},
        // Both row flags: the library doubles the rows.
        {"BothRowFlags", [] { return RandomMovie(11, {.nFrames = 2, .dwFlags = 6}); }},
    };
    return aCases;
}

}  // namespace smktest

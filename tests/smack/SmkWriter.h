// A small movie writer for the decoder's suites, its fuzz seeds and its benchmark: each frame is
// a picture together with the block kind to store each 4 x 4 block as, so the test knows the
// picture the file must decode to. Trees are balanced codes over the values used.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace smktest {

// Turns a MoviePlan into the bytes of a movie file, together with the palettes a decoder should
// show. Encode works in two passes: the first turns each frame's blocks into tokens and collects
// the values each tree must hold, the second writes the trees and then replays the tokens as
// codes. The trees serve all frames, so no frame can be written before every frame has been
// scanned. A plan whose pixels do not fit their block kinds stops the process through Check. All
// bit data goes through BitWriter, lowest bit first.
struct BitWriter {
    std::vector<uint8_t> ab;
    uint64_t nBits = 0;
    void Put(uint32_t v, int n)
    {
        for (int i = 0; i < n; i++, nBits++) {
            if (nBits % 8 == 0)
                ab.push_back(0);
            if (v >> i & 1)
                ab.back() |= uint8_t(1u << (nBits % 8));
        }
    }
};

enum class Block { Solid, Mono, Full, Double, Half, Void };

// Palette chunk entries; the writer tracks what they make of the previous palette.
struct PaletteOps {
    std::vector<uint8_t> ab;
    // n is 1 to 128, stored as n - 1 in the low seven bits; a larger n would spill into the marker
    // bit.
    PaletteOps& Keep(int n) { ab.push_back(uint8_t(0x80 | (n - 1))); return *this; }
    // n is 1 to 64, and nFrom is an entry of the palette before this chunk. Copy(3, 10) gives the
    // bytes 0x42, 0x0A.
    PaletteOps& Copy(int n, int nFrom)
    {
        ab.push_back(uint8_t(0x40 | (n - 1)));
        ab.push_back(uint8_t(nFrom));
        return *this;
    }
    // r must be below 64: its top two bits being clear is what tells a colour from a keep or a
    // copy.
    PaletteOps& Rgb(int r, int g, int b)
    {
        ab.push_back(uint8_t(r));
        ab.push_back(uint8_t(g));
        ab.push_back(uint8_t(b));
        return *this;
    }
    // All 256 entries from a function of the index giving 6-bit values.
    template <class F> static PaletteOps All(F f)
    {
        PaletteOps p;
        for (int i = 0; i < 256; i++) {
            std::array<int, 3> c = f(i);
            p.Rgb(c[0], c[1], c[2]);
        }
        return p;
    }
};

struct FramePlan {
    std::vector<uint8_t> abPixels;  // width x height, the picture the frame must show
    std::vector<Block> aeBlocks;    // per block in raster order; empty: all Full
    bool bPalette = false;
    PaletteOps tPalette;
    std::vector<std::vector<uint8_t>> aabAudio;  // per track, payload; empty vectors: none
};

struct MoviePlan {
    bool bSmk4 = false;
    uint32_t nWidth = 0, nHeight = 0;
    int32_t nRate = 100;
    uint32_t dwFlags = 0;  // 1 ring (the last frame is the ring frame), 2 interlaced, 4 doubled
    bool bCache = false;   // refer to the trees' caches where a value is in one
    bool bAbsentZeroBytes = false;  // a byte tree whose only value is 0 is written absent
    std::vector<FramePlan> aFrames = {};
};

struct Encoded {
    std::vector<uint8_t> abFile;
    // One palette per chunk, ring frame included; a frame without a palette chunk repeats the one
    // before.
    std::vector<std::array<uint8_t, 768>> aPalettes;  // 8-bit red, green, blue after each frame
    // Indexed by kMmap, kMclr, kFull, kType. Leaves for cache escapes are counted, and a tree with
    // no values has 0.
    std::array<uint32_t, 4> anTreeLeaves{};
    size_t offTrees = 0, cbTrees = 0;
};

// Maps a run length to its stored index: 1 to 59 give 0 to 58, and 128, 256, 512, 1024, 2048 give
// 59 to 63. Any other length has no index and gives -1, so callers pass the result of LongestRun.
inline int RunIndex(uint32_t nRun)
{
    if (nRun <= 59)
        return int(nRun) - 1;
    for (int i = 0; i < 5; i++)
        if (nRun == 128u << i)
            return 59 + i;
    return -1;
}

// Largest stored run not longer than n.
inline uint32_t LongestRun(uint32_t n)
{
    for (int i = 4; i >= 0; i--)
        if (n >= (128u << i))
            return 128u << i;
    // Lengths 60 to 127 cannot be stored, so a run of 100 goes out as 59 and then 41.
    return std::min<uint32_t>(n, 59);
}

// Overwrites four bytes that must already exist; it does not grow the vector.
inline void PutLe32(std::vector<uint8_t>& ab, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        ab[off + i] = uint8_t(v >> (8 * i));
}

namespace detail {

// Also the order in which the trees and their sizes are stored in the file.
enum { kMmap, kMclr, kFull, kType };

struct Token {
    int nTree;  // -1: raw bits
    uint32_t v;
    int nBits;  // raw bits only
    int nCache; // >= 0: refer to this cache slot
};

// Bit 0 is the first branch taken from the root, to match the order in which Put writes bits.
struct Code {
    uint32_t dwBits = 0;
    int nLen = 0;
};

// Balanced prefix code over sorted symbols; writes the preorder body with fnLeaf per leaf.
template <class T, class LeafFn>
void WriteBalanced(BitWriter& bw, const std::vector<T>& aSyms, size_t nBegin, size_t nEnd,
                   Code tPrefix, std::map<T, Code>& codes, LeafFn fnLeaf)
{
    // A lone symbol keeps the prefix it was given. At the root that is the empty code, so its uses
    // take no bits at all.
    if (nEnd - nBegin == 1) {
        bw.Put(0, 1);
        codes[aSyms[nBegin]] = tPrefix;
        fnLeaf(aSyms[nBegin]);
        return;
    }
    bw.Put(1, 1);
    // The range must not be empty, or the recursion would not end. Three symbols split into one
    // and two, giving codes of 1, 2 and 2 bits.
    size_t nMid = nBegin + (nEnd - nBegin) / 2;
    WriteBalanced(bw, aSyms, nBegin, nMid, {tPrefix.dwBits, tPrefix.nLen + 1}, codes, fnLeaf);
    WriteBalanced(bw, aSyms, nMid, nEnd, {tPrefix.dwBits | 1u << tPrefix.nLen, tPrefix.nLen + 1},
                  codes, fnLeaf);
}

inline void PutCode(BitWriter& bw, const Code& c) { bw.Put(c.dwBits, c.nLen); }

struct TreeOut {
    std::map<uint32_t, Code> codes;  // by leaf value (escapes for cache slots)
    std::array<uint32_t, 3> adwEscape{};
    uint32_t nLeaves = 0;
};

inline TreeOut WriteTree16(BitWriter& bw, const std::set<uint32_t>& literals,
                           const std::set<int>& caches, bool bAbsentZeroBytes)
{
    TreeOut t;
    // A tree that no frame uses is a single 0 bit, without byte trees or escapes.
    if (literals.empty() && caches.empty()) {
        bw.Put(0, 1);
        return t;
    }
    // Escape values no literal uses.
    uint32_t dwNext = 0xFFFF;
    // The search goes down from 0xFFFF, so with 0xFFFF itself a literal the escapes become 0xFFFE,
    // 0xFFFD and 0xFFFC. A clash would make a reader take a plain value for a cache reference.
    for (uint32_t& e : t.adwEscape) {
        while (literals.count(dwNext))
            dwNext--;
        e = dwNext--;
    }
    std::vector<uint32_t> aLeaves(literals.begin(), literals.end());
    // Only the slots some token refers to get a leaf, though all three escape values are written
    // below.
    for (int c : caches)
        aLeaves.push_back(t.adwEscape[c]);
    std::sort(aLeaves.begin(), aLeaves.end());
    t.nLeaves = uint32_t(aLeaves.size());
    std::set<uint8_t> lows, highs;
    // The escape leaves are included because they too are spelled with the byte codes further
    // down.
    for (uint32_t v : aLeaves) {
        lows.insert(uint8_t(v));
        highs.insert(uint8_t(v >> 8));
    }
    bw.Put(1, 1);
    std::map<uint8_t, Code> lowCodes, highCodes;
    for (auto* pair : {&lows, &highs}) {
        std::vector<uint8_t> a(pair->begin(), pair->end());
        auto& codes = pair == &lows ? lowCodes : highCodes;
        if (bAbsentZeroBytes && a.size() == 1 && a[0] == 0) {
            bw.Put(0, 1);  // reads as 0 and takes no bits
            codes[0] = {};
            continue;
        }
        bw.Put(1, 1);
        WriteBalanced(bw, a, 0, a.size(), {}, codes, [&](uint8_t b) { bw.Put(b, 8); });
        bw.Put(0, 1);
    }
    for (uint32_t e : t.adwEscape)
        bw.Put(e, 16);
    // A leaf is stored as the code of its low byte and then of its high byte, so both byte trees
    // have to come first.
    WriteBalanced(bw, aLeaves, 0, aLeaves.size(), {}, t.codes, [&](uint32_t v) {
        PutCode(bw, lowCodes[uint8_t(v)]);
        PutCode(bw, highCodes[uint8_t(v >> 8)]);
    });
    bw.Put(0, 1);
    return t;
}

inline void Check(bool b, const char* pszWhat)
{
    if (!b) {
        fprintf(stderr, "movie writer: %s\n", pszWhat);
        abort();
    }
}

}  // namespace detail

inline Encoded Encode(const MoviePlan& m)
{
    using namespace detail;
    const uint32_t nW = m.nWidth, nH = m.nHeight;
    Check(nW % 4 == 0 && nH % 4 == 0, "sizes must be whole blocks");
    const uint32_t nBw = nW / 4, nBh = nH / 4;
    const size_t nChunks = m.aFrames.size();
    Encoded out;

    // Tokens of each frame's video, with the caches followed as the reader will.
    std::vector<std::vector<Token>> aTokens(nChunks);
    std::array<std::set<uint32_t>, 4> literals;
    std::array<std::set<int>, 4> caches;
    std::vector<uint8_t> abPrevious(size_t(nW) * nH, 0);
    for (size_t f = 0; f < nChunks; f++) {
        const FramePlan& fr = m.aFrames[f];
        Check(fr.abPixels.size() == size_t(nW) * nH, "picture size");
        // The caches start at zero in each frame, so with bCache set a first value of 0 already
        // refers to slot 0.
        std::array<std::array<uint32_t, 3>, 4> cache{};
        // Records one value: it looks in the cache as it stood before this value, notes which leaf
        // the tree will need, and only then updates the cache.
        auto fnValue = [&](int nTree, uint32_t v) {
            Token t{nTree, v, 0, -1};
            if (m.bCache)
                for (int i = 0; i < 3; i++)
                    if (cache[nTree][i] == v) {
                        t.nCache = i;
                        break;
                    }
            if (t.nCache >= 0)
                caches[nTree].insert(t.nCache);
            else
                literals[nTree].insert(v);
            aTokens[f].push_back(t);
            auto& c = cache[nTree];
            // A value equal to slot 0 changes nothing. Any other moves to the front even if a
            // later slot holds it: slots a, b, c with value b become b, a, b.
            if (v != c[0]) {
                c[2] = c[1];
                c[1] = c[0];
                c[0] = v;
            }
        };
        auto fnPx = [&](uint32_t nBlock, int x, int y) {
            return fr.abPixels[size_t(nBlock / nBw * 4 + y) * nW + nBlock % nBw * 4 + x];
        };
        const uint32_t nBlocks = nBw * nBh;
        auto fnKind = [&](uint32_t b) { return fr.aeBlocks.empty() ? Block::Full : fr.aeBlocks[b]; };
        for (uint32_t b = 0; b < nBlocks;) {
            Block e = fnKind(b);
            Check(m.bSmk4 || (e != Block::Double && e != Block::Half), "sub-types are SMK4's");
            // A solid run must also keep one colour, because the colour is part of the type value
            // that the whole run shares.
            uint32_t nSame = 1;
            while (b + nSame < nBlocks && fnKind(b + nSame) == e &&
                   (e != Block::Solid || fnPx(b + nSame, 0, 0) == fnPx(b, 0, 0)))
                nSame++;
            uint32_t nRun = LongestRun(nSame);
            // Bits 0 and 1 hold the kind, bits 2 to 7 the run index, and bits 8 to 15 the solid
            // colour. Three solid blocks of colour 9 give 2 << 2 | 3 | 9 << 8 = 0x90B.
            uint32_t dwType = uint32_t(RunIndex(nRun)) << 2;
            switch (e) {
            case Block::Mono: dwType |= 0; break;
            case Block::Full: case Block::Double: case Block::Half: dwType |= 1; break;
            case Block::Void: dwType |= 2; break;
            case Block::Solid: dwType |= 3 | uint32_t(fnPx(b, 0, 0)) << 8; break;
            }
            fnValue(kType, dwType);
            // The sub-type is written once per run, straight after the type value. In written
            // order the bits are 1 for Double, 0 1 for Half and 0 0 for Full.
            if (m.bSmk4 && (dwType & 3) == 1) {
                if (e == Block::Double)
                    aTokens[f].push_back({-1, 1, 1, -1});
                else
                    aTokens[f].push_back({-1, e == Block::Half ? 2u : 0u, 2, -1});
            }
            for (uint32_t k = b; k < b + nRun; k++) {
                auto px = [&](int x, int y) { return uint32_t(fnPx(k, x, y)); };
                switch (e) {
                case Block::Solid:
                    for (int i = 0; i < 16; i++)
                        Check(px(i % 4, i / 4) == px(0, 0), "solid block with two colours");
                    break;
                case Block::Mono: {
                    // The first pixel's colour is lo, so map bit 0 is always clear. A block of one
                    // colour ends with hi equal to lo and an empty map. The second loop catches a
                    // third colour.
                    uint32_t lo = px(0, 0), hi = lo, map = 0;
                    for (int i = 0; i < 16; i++)
                        if (px(i % 4, i / 4) != lo)
                            hi = px(i % 4, i / 4);
                    for (int i = 0; i < 16; i++) {
                        Check(px(i % 4, i / 4) == lo || px(i % 4, i / 4) == hi, "mono block with three colours");
                        if (px(i % 4, i / 4) == hi && hi != lo)
                            map |= 1u << i;
                    }
                    fnValue(kMclr, hi << 8 | lo);
                    fnValue(kMmap, map);
                    break;
                }
                case Block::Full:
                    // Each row takes two values, the right pair of pixels before the left, with
                    // the left pixel of a pair in the low byte.
                    for (int y = 0; y < 4; y++) {
                        fnValue(kFull, px(2, y) | px(3, y) << 8);
                        fnValue(kFull, px(0, y) | px(1, y) << 8);
                    }
                    break;
                case Block::Double:
                    for (int y = 0; y < 4; y += 2) {
                        for (int i = 0; i < 4; i++)
                            Check(px(i, y) == px(i, y + 1) && px(i, y) == px(i & 2, y), "not a double block");
                        // One value covers two rows: each of its bytes fills a 2 x 2 square.
                        fnValue(kFull, px(0, y) | px(2, y) << 8);
                    }
                    break;
                case Block::Half:
                    for (int y = 0; y < 4; y += 2) {
                        for (int i = 0; i < 4; i++)
                            Check(px(i, y) == px(i, y + 1), "not a half block");
                        // Two values cover two rows, the right pair first again; the lower row
                        // repeats the upper.
                        fnValue(kFull, px(2, y) | px(3, y) << 8);
                        fnValue(kFull, px(0, y) | px(1, y) << 8);
                    }
                    break;
                case Block::Void:
                    for (int i = 0; i < 16; i++) {
                        // The picture before frame 0 counts as all zero, so a void block there
                        // must hold only zeros.
                        size_t o = size_t(k / nBw * 4 + i / 4) * nW + k % nBw * 4 + i % 4;
                        Check(abPrevious[o] == fr.abPixels[o], "void block that changes");
                    }
                    break;
                }
            }
            b += nRun;
        }
        abPrevious = fr.abPixels;
    }

    // Header, tables, trees.
    std::vector<uint8_t>& ab = out.abFile;
    // A 104-byte header is followed by a 4-byte size for each chunk and then a type byte for each
    // chunk.
    ab.assign(104 + 5 * nChunks, 0);
    const char* pszSig = m.bSmk4 ? "SMK4" : "SMK2";
    std::copy(pszSig, pszSig + 4, ab.begin());
    PutLe32(ab, 4, nW);
    PutLe32(ab, 8, nH);
    // The ring frame has a chunk and table entries like the others but is left out of the stored
    // count.
    PutLe32(ab, 12, uint32_t(nChunks - (m.dwFlags & 1)));
    PutLe32(ab, 16, uint32_t(m.nRate));
    PutLe32(ab, 20, m.dwFlags);
    BitWriter bwTrees;
    std::array<TreeOut, 4> trees;
    for (int t = 0; t < 4; t++) {
        trees[t] = WriteTree16(bwTrees, literals[t], caches[t], m.bAbsentZeroBytes);
        out.anTreeLeaves[t] = trees[t].nLeaves;
        // Four bytes per tree entry (leaves and nodes) and per cache slot.
        uint32_t nEntries = trees[t].nLeaves ? 2 * trees[t].nLeaves - 1 : 0;
        // Five leaves make 9 entries, so the size is 4 * (9 + 3) = 48; an absent tree still counts
        // its cache slots and gives 12.
        PutLe32(ab, 56 + 4 * t, 4 * (nEntries + 3));
    }
    out.offTrees = ab.size();
    out.cbTrees = bwTrees.ab.size();
    PutLe32(ab, 52, uint32_t(bwTrees.ab.size()));
    ab.insert(ab.end(), bwTrees.ab.begin(), bwTrees.ab.end());

    // Frame chunks.
    std::array<uint8_t, 768> abPal{};
    uint32_t dwAudioTracks = 0;
    for (size_t f = 0; f < nChunks; f++) {
        const FramePlan& fr = m.aFrames[f];
        std::vector<uint8_t> chunk;
        uint8_t bType = 0;
        if (fr.bPalette) {
            bType |= 1;
            // Copies read from this snapshot, so a copy never picks up an entry the same chunk has
            // already changed.
            std::array<uint8_t, 768> abOld = abPal;
            size_t i = 0;
            const std::vector<uint8_t>& ops = fr.tPalette.ab;
            for (size_t p = 0; p < ops.size() && i < 256;) {
                uint8_t b = ops[p++];
                if (b & 0x80) {
                    // Skipped entries need no work, as abPal still holds the previous frame's
                    // colours.
                    i += (b & 0x7F) + 1u;
                } else if (b & 0x40) {
                    size_t n = (b & 0x3F) + 1u, s = ops[p++];
                    for (size_t k = 0; k < n && i < 256; k++, i++)
                        for (int c = 0; c < 3; c++)
                            abPal[3 * i + c] = abOld[3 * (s + k) + c];
                } else {
                    int rgb[3] = {b, ops[p], ops[p + 1]};
                    p += 2;
                    // Widens 6 bits to 8 by repeating the top two bits at the bottom: 63 becomes
                    // 255 and 32 becomes 130.
                    for (int c = 0; c < 3; c++)
                        abPal[3 * i + c] = uint8_t((rgb[c] & 63) << 2 | (rgb[c] & 63) >> 4);
                    i++;
                }
            }
            // The size byte counts units of four bytes and includes itself. A full palette of 768
            // bytes gives 772, stored as 193.
            size_t cb = (1 + ops.size() + 3) & ~size_t(3);
            chunk.push_back(uint8_t(cb / 4));
            chunk.insert(chunk.end(), ops.begin(), ops.end());
            chunk.resize(cb, 0);
        }
        out.aPalettes.push_back(abPal);
        // The type byte has room for seven tracks above the palette bit; further entries are
        // ignored.
        for (size_t t = 0; t < fr.aabAudio.size() && t < 7; t++) {
            if (fr.aabAudio[t].empty())
                continue;
            bType |= uint8_t(2u << t);
            dwAudioTracks |= 1u << t;
            size_t off = chunk.size();
            chunk.resize(off + 4);
            // The length includes its own four bytes, so a payload of 7 is stored as 11.
            PutLe32(chunk, off, uint32_t(4 + fr.aabAudio[t].size()));
            chunk.insert(chunk.end(), fr.aabAudio[t].begin(), fr.aabAudio[t].end());
        }
        BitWriter bw;
        // A cache reference is written as the code of its slot's escape value. The first pass gave
        // every token's value a leaf, so at() finds each one.
        for (const Token& t : aTokens[f]) {
            if (t.nTree < 0)
                bw.Put(t.v, t.nBits);
            else
                PutCode(bw, trees[t.nTree].codes.at(t.nCache >= 0 ? trees[t.nTree].adwEscape[t.nCache] : t.v));
        }
        chunk.insert(chunk.end(), bw.ab.begin(), bw.ab.end());
        // Padding to four bytes leaves the low bits of the size free; bit 0 is used to mark the
        // first frame.
        chunk.resize((chunk.size() + 3) & ~size_t(3), 0);
        PutLe32(ab, 104 + 4 * f, uint32_t(chunk.size()) | (f == 0 ? 1 : 0));
        ab[104 + 4 * nChunks + f] = bType;
        ab.insert(ab.end(), chunk.begin(), chunk.end());
    }
    // Tracks that carry sound: present, uncompressed 8-bit mono at 22050 Hz.
    for (int t = 0; t < 7; t++)
        if (dwAudioTracks >> t & 1) {
            // Tracks without any payload keep the zeros from the header's first fill in both
            // tables.
            PutLe32(ab, 24 + 4 * t, 4096);
            PutLe32(ab, 72 + 4 * t, 0x40000000u | 22050);
        }
    return out;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& ab)
{
    FILE* p = fopen(path.c_str(), "wb");
    if (!p)
        return false;
    bool bOk = ab.empty() || fwrite(ab.data(), 1, ab.size(), p) == ab.size();
    // fclose comes first so that the file is closed even after a short write, and because buffered
    // data may fail only then.
    return fclose(p) == 0 && bOk;
}

}  // namespace smktest

/* smkenc: turns a sequence of 8-bit indexed pictures into a Smacker movie (SMK2 or SMK4).
 *
 *   smkenc [-2|-4] [--ms N | --rate10us N] [--key N] [--ring] [--stats] -o OUT.smk PICTURE...
 *
 *   -2, -4         the file version (default -4); only SMK4 has the double and half full blocks
 *   --ms N         N milliseconds per frame (default 100)
 *   --rate10us N   N units of 10 microseconds per frame (stored as a negative rate)
 *   --key N        every Nth frame is a key frame (no unchanged blocks, the whole palette);
 *                  frame 0 always is one
 *   --ring         add the ring frame that turns the last picture back into the first, so
 *                  that a looping player goes on with frame 1
 *   --stats        print one line with the block types, sub-types, palette entry forms,
 *                  cache hits, the longest run and the longest code used
 *
 * Pictures are indexed PNG (8 bits per pixel, not interlaced) or 8-bit BMP (uncompressed or
 * RLE8, bottom-up or top-down); each may bring its own palette. The indexes are read as
 * they are stored, so palettes whose entries share a colour are fine. Width and height must
 * be multiples of 4 (pictures are refused rather than padded) and the same for every picture.
 * The file keeps 6-bit palette values: each 8-bit input value becomes the 6-bit value whose
 * decoded colour (the decoder's scaling table) lies nearest, so the movie's colours may differ
 * from the pictures' by up to two steps of 8 bits.
 *
 * Each 4 x 4 block is coded as the cheapest type that shows it exactly: unchanged from the
 * previous frame, solid, mono (two colours) or full (in SMK4 double or half when the block is
 * made of 2 x 2 squares or of doubled rows). The four Huffman trees are built per file from the
 * statistics of the values, with each frame's three-slot caches used whenever a value is
 * still in them. A bad input ends the run with one line naming the file and the reason.
 *
 * The build also makes build/<preset>/movies/demo640.smk (target smk_demo_movie): 36 frames of
 * 640 x 480 drawn by pictures.py, with motion, palette changes, key frames and a ring frame. */
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <queue>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include "stb_image.h"

using BYTE = std::uint8_t;

namespace
{

[[noreturn]] void Die(const std::string& strWhat)
{
    std::fprintf(stderr, "smkenc: %s\n", strWhat.c_str());
    std::exit(1);
}

/* ---- pictures ---- */

constexpr int kMaxSide = 8192;

struct Picture {
    int nWidth = 0, nHeight = 0;
    std::vector<BYTE> vbIndex;      // top row first
    std::array<BYTE, 768> abRgb{};  // 8-bit values, entries past the file's table are black
};

std::vector<BYTE> ReadWholeFile(const std::string& strPath)
{
    FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (!pFile)
        Die(strPath + ": cannot open the file");
    std::vector<BYTE> vb;
    BYTE ab[65536];
    size_t n;
    while ((n = std::fread(ab, 1, sizeof ab, pFile)) > 0)
        vb.insert(vb.end(), ab, ab + n);
    bool bError = std::ferror(pFile);
    std::fclose(pFile);
    if (bError)
        Die(strPath + ": cannot read the file");
    return vb;
}

std::uint32_t Be32(const BYTE* pb)
{
    return (std::uint32_t)pb[0] << 24 | pb[1] << 16 | pb[2] << 8 | pb[3];
}
std::uint32_t Le32(const BYTE* pb)
{
    return (std::uint32_t)pb[3] << 24 | pb[2] << 16 | pb[1] << 8 | pb[0];
}
unsigned Le16(const BYTE* pb) { return pb[0] | pb[1] << 8; }

void CheckSize(const std::string& strPath, long long nWidth, long long nHeight)
{
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide || nHeight > kMaxSide)
        Die(strPath + ": picture size " + std::to_string(nWidth) + " x " + std::to_string(nHeight) +
            " is out of range (1 to " + std::to_string(kMaxSide) + ")");
}

void CheckIndexes(const std::string& strPath, const Picture& tPicture, unsigned nEntries)
{
    for (BYTE b : tPicture.vbIndex)
        if (b >= nEntries)
            Die(strPath + ": a pixel's index lies past the end of the palette");
}

Picture LoadPng(const std::string& strPath, const std::vector<BYTE>& vb)
{
    Picture tPicture;
    std::vector<BYTE> vbPacked;
    unsigned nEntries = 0;
    bool bHeader = false;
    size_t nAt = 8;
    for (;;) {
        if (nAt + 12 > vb.size())
            Die(strPath + ": the PNG ends before its IEND chunk");
        std::uint32_t nLength = Be32(&vb[nAt]);
        if (nLength > vb.size() - nAt - 12)
            Die(strPath + ": a PNG chunk runs past the end of the file");
        const BYTE* pbType = &vb[nAt + 4];
        const BYTE* pbData = &vb[nAt + 8];
        if (!std::memcmp(pbType, "IHDR", 4)) {
            if (nLength < 13)
                Die(strPath + ": bad PNG header");
            CheckSize(strPath, Be32(pbData), Be32(pbData + 4));
            tPicture.nWidth = (int)Be32(pbData);
            tPicture.nHeight = (int)Be32(pbData + 4);
            if (pbData[9] != 3 || pbData[8] != 8)
                Die(strPath + ": not an 8-bit indexed picture (PNG colour type " +
                    std::to_string(pbData[9]) + ", " + std::to_string(pbData[8]) + " bits)");
            if (pbData[10] || pbData[11])
                Die(strPath + ": unknown PNG compression or filter method");
            if (pbData[12])
                Die(strPath + ": interlaced PNG pictures are not read");
            bHeader = true;
        } else if (!std::memcmp(pbType, "PLTE", 4)) {
            if (nLength % 3 || nLength > 768 || !nLength)
                Die(strPath + ": bad PLTE chunk");
            std::memcpy(tPicture.abRgb.data(), pbData, nLength);
            nEntries = nLength / 3;
        } else if (!std::memcmp(pbType, "IDAT", 4)) {
            vbPacked.insert(vbPacked.end(), pbData, pbData + nLength);
        } else if (!std::memcmp(pbType, "IEND", 4)) {
            break;
        }
        nAt += 12 + nLength;
    }
    if (!bHeader)
        Die(strPath + ": the PNG has no header chunk");
    if (!nEntries)
        Die(strPath + ": the picture has no palette");
    const size_t nStride = (size_t)tPicture.nWidth + 1;
    std::vector<BYTE> vbRaw(nStride * tPicture.nHeight);
    if (vbPacked.size() > 0x7FFFFFFF ||
        stbi_zlib_decode_buffer((char*)vbRaw.data(), (int)vbRaw.size(),
                                (const char*)vbPacked.data(),
                                (int)vbPacked.size()) != (int)vbRaw.size())
        Die(strPath + ": the PNG's pixel data is damaged or short");
    // Undo the row filters; one byte per pixel, so the left neighbour is the previous byte.
    tPicture.vbIndex.resize((size_t)tPicture.nWidth * tPicture.nHeight);
    const size_t nWidth = tPicture.nWidth;
    for (int y = 0; y < tPicture.nHeight; y++) {
        const BYTE* pbIn = &vbRaw[y * nStride + 1];
        BYTE* pbRow = &tPicture.vbIndex[y * nWidth];
        const BYTE* pbUp = y ? pbRow - nWidth : nullptr;
        const BYTE bFilter = vbRaw[y * nStride];
        for (size_t x = 0; x < nWidth; x++) {
            int a = x ? pbRow[x - 1] : 0, b = pbUp ? pbUp[x] : 0, c = x && pbUp ? pbUp[x - 1] : 0;
            int nPredict;
            switch (bFilter) {
            case 0: nPredict = 0; break;
            case 1: nPredict = a; break;
            case 2: nPredict = b; break;
            case 3: nPredict = (a + b) / 2; break;
            case 4: {
                int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                nPredict = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: Die(strPath + ": unknown PNG row filter " + std::to_string(bFilter));
            }
            pbRow[x] = (BYTE)(pbIn[x] + nPredict);
        }
    }
    CheckIndexes(strPath, tPicture, nEntries);
    return tPicture;
}

/* RLE8: pairs of (count, index); a zero count escapes to end of line (0), end of picture (1),
 * a move (2) or a literal run padded to a whole word. Rows run bottom-up as stored. */
void DecodeRle8(const std::string& strPath, const BYTE* pb, size_t nSize, Picture& tPicture,
                bool bTopDown)
{
    const int nWidth = tPicture.nWidth, nHeight = tPicture.nHeight;
    int x = 0, y = 0;  // y counts rows in storage order
    size_t i = 0;
    auto Put = [&](BYTE b) {
        if (x >= nWidth || y >= nHeight)
            Die(strPath + ": RLE8 data runs past the picture");
        int nRow = bTopDown ? y : nHeight - 1 - y;
        tPicture.vbIndex[(size_t)nRow * nWidth + x++] = b;
    };
    for (;;) {
        if (i + 2 > nSize)
            Die(strPath + ": RLE8 data ends without its end mark");
        BYTE nCount = pb[i], b = pb[i + 1];
        i += 2;
        if (nCount) {
            while (nCount--)
                Put(b);
        } else if (b == 0) {
            x = 0, y++;
        } else if (b == 1) {
            return;
        } else if (b == 2) {
            if (i + 2 > nSize)
                Die(strPath + ": RLE8 data ends inside a move");
            x += pb[i], y += pb[i + 1];
            i += 2;
        } else {
            if (i + b > nSize)
                Die(strPath + ": RLE8 literal run past the end of the file");
            for (int k = 0; k < b; k++)
                Put(pb[i + k]);
            i += (b + 1) & ~1;
        }
    }
}

Picture LoadBmp(const std::string& strPath, const std::vector<BYTE>& vb)
{
    if (vb.size() < 54)
        Die(strPath + ": the BMP is too short");
    Picture tPicture;
    const BYTE* pb = vb.data();
    const std::uint32_t nOffBits = Le32(pb + 10), nInfo = Le32(pb + 14);
    const std::int32_t nW = (std::int32_t)Le32(pb + 18), nH = (std::int32_t)Le32(pb + 22);
    const unsigned nBits = Le16(pb + 28);
    const std::uint32_t nCompression = Le32(pb + 30), nUsed = Le32(pb + 46);
    if (nInfo < 40)
        Die(strPath + ": only BMP pictures with a header of 40 bytes or more are read");
    if (nBits != 8)
        Die(strPath + ": not an 8-bit indexed picture (" + std::to_string(nBits) +
            " bits per pixel)");
    if (nCompression != 0 && nCompression != 1)
        Die(strPath + ": BMP compression " + std::to_string(nCompression) + " is not read");
    const bool bTopDown = nH < 0;
    CheckSize(strPath, nW, bTopDown ? -(long long)nH : nH);
    tPicture.nWidth = nW;
    tPicture.nHeight = bTopDown ? -nH : nH;
    const unsigned nEntries = nUsed ? nUsed : 256;
    if (nEntries > 256 || 14 + (size_t)nInfo + 4 * (size_t)nEntries > vb.size())
        Die(strPath + ": bad BMP colour table");
    for (unsigned i = 0; i < nEntries; i++) {
        const BYTE* pbQuad = pb + 14 + nInfo + 4 * i;
        tPicture.abRgb[3 * i] = pbQuad[2];
        tPicture.abRgb[3 * i + 1] = pbQuad[1];
        tPicture.abRgb[3 * i + 2] = pbQuad[0];
    }
    if (nOffBits > vb.size())
        Die(strPath + ": the BMP's pixel data lies past the end of the file");
    tPicture.vbIndex.assign((size_t)tPicture.nWidth * tPicture.nHeight, 0);
    if (nCompression == 1) {
        DecodeRle8(strPath, pb + nOffBits, vb.size() - nOffBits, tPicture, bTopDown);
    } else {
        const size_t nStride = ((size_t)tPicture.nWidth + 3) & ~(size_t)3;
        if (nStride * tPicture.nHeight > vb.size() - nOffBits)
            Die(strPath + ": the BMP's pixel data is short");
        for (int y = 0; y < tPicture.nHeight; y++) {
            int nRow = bTopDown ? y : tPicture.nHeight - 1 - y;
            std::memcpy(&tPicture.vbIndex[(size_t)nRow * tPicture.nWidth],
                        pb + nOffBits + y * nStride, tPicture.nWidth);
        }
    }
    CheckIndexes(strPath, tPicture, nEntries);
    return tPicture;
}

Picture LoadPicture(const std::string& strPath)
{
    static const BYTE abPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<BYTE> vb = ReadWholeFile(strPath);
    if (vb.size() >= 8 && !std::memcmp(vb.data(), abPng, 8))
        return LoadPng(strPath, vb);
    if (vb.size() >= 2 && vb[0] == 'B' && vb[1] == 'M')
        return LoadBmp(strPath, vb);
    Die(strPath + ": not a PNG or BMP picture");
}

/* ---- palettes ---- */

constexpr std::array<BYTE, 64> kabScale6 = {
    0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34, 0x38, 0x3C,
    0x41, 0x45, 0x49, 0x4D, 0x51, 0x55, 0x59, 0x5D, 0x61, 0x65, 0x69, 0x6D, 0x71, 0x75, 0x79, 0x7D,
    0x82, 0x86, 0x8A, 0x8E, 0x92, 0x96, 0x9A, 0x9E, 0xA2, 0xA6, 0xAA, 0xAE, 0xB2, 0xB6, 0xBA, 0xBE,
    0xC3, 0xC7, 0xCB, 0xCF, 0xD3, 0xD7, 0xDB, 0xDF, 0xE3, 0xE7, 0xEB, 0xEF, 0xF3, 0xF7, 0xFB, 0xFF};

using Palette6 = std::array<BYTE, 768>;

Palette6 Quantize(const std::array<BYTE, 768>& abRgb)
{
    Palette6 ab{};
    for (int i = 0; i < 768; i++) {
        int nBest = 0;
        for (int v = 1; v < 64; v++)
            if (std::abs(kabScale6[v] - abRgb[i]) < std::abs(kabScale6[nBest] - abRgb[i]))
                nBest = v;
        ab[i] = (BYTE)nBest;
    }
    return ab;
}

struct Stats {
    long nSolid = 0, nMono = 0, nFull = 0, nDouble = 0, nHalf = 0, nVoid = 0;
    long nPalettes = 0, nKeep = 0, nCopy = 0, nLiteral = 0;
    long anCacheHits[4] = {};
    long nKeyFrames = 0;
    int nLongestRun = 0;
};

bool SameEntries(const Palette6& abA, int nA, const Palette6& abB, int nB, int nCount)
{
    return !std::memcmp(&abA[3 * nA], &abB[3 * nB], 3 * (size_t)nCount);
}

/* The palette chunk turning abPrev into abCur: unchanged entries are kept, runs found elsewhere
 * in the previous palette are copied, the rest is written out. bWhole writes every entry, so
 * that a key frame does not depend on the frames before it. */
std::vector<BYTE> PaletteChunk(const Palette6& abPrev, const Palette6& abCur, bool bWhole,
                               Stats& tStats)
{
    std::vector<BYTE> vb(1, 0);
    int i = 0;
    while (i < 256) {
        int nKeep = 0;
        while (!bWhole && i + nKeep < 256 && nKeep < 128 &&
               SameEntries(abPrev, i + nKeep, abCur, i + nKeep, 1))
            nKeep++;
        if (nKeep) {
            vb.push_back((BYTE)(0x80 | (nKeep - 1)));
            tStats.nKeep++;
            i += nKeep;
            continue;
        }
        int nBestLength = 0, nBestFrom = 0;
        for (int s = 0; !bWhole && s < 256; s++) {
            int m = 0;
            while (m < 64 && i + m < 256 && s + m < 256 &&
                   SameEntries(abPrev, s + m, abCur, i + m, 1))
                m++;
            if (m > nBestLength)
                nBestLength = m, nBestFrom = s;
        }
        if (nBestLength) {
            vb.push_back((BYTE)(0x40 | (nBestLength - 1)));
            vb.push_back((BYTE)nBestFrom);
            tStats.nCopy++;
            i += nBestLength;
            continue;
        }
        vb.insert(vb.end(), &abCur[3 * i], &abCur[3 * i + 3]);
        tStats.nLiteral++;
        i++;
    }
    vb.resize((vb.size() + 3) & ~(size_t)3, 0);
    vb[0] = (BYTE)(vb.size() / 4);
    tStats.nPalettes++;
    return vb;
}

/* ---- bits and Huffman trees ---- */

struct BitWriter {
    std::vector<BYTE> vb;
    size_t nBits = 0;
    void Put(unsigned nBit)
    {
        if (nBits % 8 == 0)
            vb.push_back(0);
        vb.back() |= (BYTE)((nBit & 1) << (nBits % 8));
        nBits++;
    }
    void Put(std::uint32_t nValue, int nCount)  // least significant bit first
    {
        for (int i = 0; i < nCount; i++)
            Put((nValue >> i) & 1);
    }
};

struct Code {
    std::uint32_t nBits = 0;
    int nLength = 0;
    void WriteTo(BitWriter& tOut) const  // root first
    {
        for (int d = nLength - 1; d >= 0; d--)
            tOut.Put((nBits >> d) & 1);
    }
};

/* Huffman code lengths for the symbols with the given weights (at least two). Lengths over
 * nMaxLength are avoided by flattening the weights and building again. */
std::vector<int> CodeLengths(std::vector<std::uint64_t> vnWeight, int nMaxLength)
{
    const size_t n = vnWeight.size();
    for (;;) {
        std::vector<int> vnParent(2 * n, -1);
        using Item = std::pair<std::uint64_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
        for (size_t i = 0; i < n; i++)
            q.push({std::max<std::uint64_t>(vnWeight[i], 1), (int)i});
        int nNext = (int)n;
        while (q.size() > 1) {
            Item a = q.top();
            q.pop();
            Item b = q.top();
            q.pop();
            vnParent[a.second] = vnParent[b.second] = nNext;
            q.push({a.first + b.first, nNext++});
        }
        std::vector<int> vnLength(n);
        int nMax = 0;
        for (size_t i = 0; i < n; i++) {
            int d = 0;
            for (int k = (int)i; vnParent[k] >= 0; k = vnParent[k])
                d++;
            vnLength[i] = d;
            nMax = std::max(nMax, d);
        }
        if (nMax <= nMaxLength)
            return vnLength;
        for (auto& w : vnWeight)
            w = (w >> 1) | 1;
    }
}

/* A prefix code over sorted symbols: canonical codes in (length, symbol) order, which is also
 * the order of the leaves from left to right, so the tree can be written from the list. */
struct Tree {
    std::vector<std::uint32_t> vnSymbol;  // leaf order
    std::vector<Code> vtCode;             // same order
    std::map<std::uint32_t, Code> mapCode;

    void Build(const std::map<std::uint32_t, std::uint64_t>& mapWeight, int nMaxLength)
    {
        std::vector<std::uint32_t> vnSym;
        std::vector<std::uint64_t> vnWeight;
        for (auto& [nSym, nWeight] : mapWeight)
            vnSym.push_back(nSym), vnWeight.push_back(nWeight);
        std::vector<int> vnLength = CodeLengths(vnWeight, nMaxLength);
        std::vector<size_t> vnOrder(vnSym.size());
        std::iota(vnOrder.begin(), vnOrder.end(), 0);
        std::sort(vnOrder.begin(), vnOrder.end(), [&](size_t a, size_t b) {
            return vnLength[a] != vnLength[b] ? vnLength[a] < vnLength[b] : vnSym[a] < vnSym[b];
        });
        std::uint32_t nCode = 0;
        int nPrev = vnLength[vnOrder[0]];
        vnSymbol.clear(), vtCode.clear(), mapCode.clear();
        for (size_t k = 0; k < vnOrder.size(); k++) {
            int nLength = vnLength[vnOrder[k]];
            nCode <<= nLength - nPrev;
            nPrev = nLength;
            Code tCode{nCode++, nLength};
            vnSymbol.push_back(vnSym[vnOrder[k]]);
            vtCode.push_back(tCode);
            mapCode[vnSym[vnOrder[k]]] = tCode;
        }
    }

    // Leaves [nLo, nHi) share the first nDepth bits; writes node bits and calls PutLeaf.
    template <typename F>
    void WriteShape(BitWriter& tOut, size_t nLo, size_t nHi, int nDepth, F&& PutLeaf) const
    {
        if (nHi - nLo == 1 && vtCode[nLo].nLength == nDepth) {
            tOut.Put(0u);
            PutLeaf(vnSymbol[nLo]);
            return;
        }
        tOut.Put(1u);
        size_t nMid = nLo;
        while (nMid < nHi && !((vtCode[nMid].nBits >> (vtCode[nMid].nLength - 1 - nDepth)) & 1))
            nMid++;
        WriteShape(tOut, nLo, nMid, nDepth + 1, PutLeaf);
        WriteShape(tOut, nMid, nHi, nDepth + 1, PutLeaf);
    }
};

enum TreeId { kMmap, kMclr, kFull, kType, kTrees };
constexpr const char* kapszTree[kTrees] = {"mmap", "mclr", "full", "type"};

// Codes are kept short of the lengths FFmpeg was seen to decode (22 bits); 65539 leaves need 17.
constexpr int kMaxBodyCode = 20;

/* One 16-bit tree: the byte trees of the leaves' low and high bytes, three escape values that
 * stand for the cache slots (chosen among values the file never codes directly), and the
 * leaves themselves. */
struct BigTree {
    Tree tLow, tHigh, tBody;
    std::array<std::uint32_t, 3> anEscape{};
    size_t nLeaves = 0;

    void Build(const std::map<std::uint32_t, std::uint64_t>& mapLiteral,
               const std::array<std::uint64_t, 3>& anCacheUses)
    {
        std::set<unsigned> setLow, setHigh;
        for (auto& kv : mapLiteral)
            setLow.insert(kv.first & 0xFF), setHigh.insert(kv.first >> 8);
        std::vector<std::uint32_t> vnFree;
        for (;;) {
            vnFree.clear();
            for (unsigned h : setHigh)
                for (unsigned l : setLow)
                    if (vnFree.size() < 3 && !mapLiteral.count(h << 8 | l))
                        vnFree.push_back(h << 8 | l);
            if (vnFree.size() == 3)
                break;
            std::set<unsigned>& setGrow = setLow.size() < 256 ? setLow : setHigh;
            unsigned b = 0;
            while (setGrow.count(b))
                b++;
            setGrow.insert(b);
        }
        std::map<std::uint32_t, std::uint64_t> mapBody = mapLiteral;
        for (int i = 0; i < 3; i++) {
            anEscape[i] = vnFree[i];
            mapBody[vnFree[i]] = anCacheUses[i];
        }
        // A one-leaf byte tree would give a code of no bits: give each at least two leaves.
        for (std::set<unsigned>* pset : {&setLow, &setHigh})
            if (pset->size() < 2)
                pset->insert((*pset->begin() + 1) & 0xFF);
        std::map<std::uint32_t, std::uint64_t> mapLow, mapHigh;
        for (unsigned b : setLow)
            mapLow[b] = 1;
        for (unsigned b : setHigh)
            mapHigh[b] = 1;
        tLow.Build(mapLow, 16);
        tHigh.Build(mapHigh, 16);
        tBody.Build(mapBody, kMaxBodyCode);
        nLeaves = mapBody.size();
    }

    void Write(BitWriter& tOut) const
    {
        tOut.Put(1u);
        for (const Tree* pTree : {&tLow, &tHigh}) {
            tOut.Put(1u);
            pTree->WriteShape(tOut, 0, pTree->vnSymbol.size(), 0,
                              [&](std::uint32_t b) { tOut.Put(b, 8); });
            tOut.Put(0u);
        }
        for (std::uint32_t n : anEscape)
            tOut.Put(n, 16);
        tBody.WriteShape(tOut, 0, tBody.vnSymbol.size(), 0, [&](std::uint32_t n) {
            tLow.mapCode.at(n & 0xFF).WriteTo(tOut);
            tHigh.mapCode.at(n >> 8).WriteTo(tOut);
        });
        tOut.Put(0u);
    }
};

/* ---- frames ---- */

// What a frame's video stream holds before the trees are known: coded values (a literal or a
// cache slot) and raw bits.
struct Event {
    enum Kind : BYTE { kLiteral, kCache, kRaw } eKind;
    BYTE nTree;  // tree, or the raw bit count
    std::uint16_t nValue;
};

struct Caches {
    std::array<std::array<std::uint16_t, 3>, kTrees> aan{};
};

constexpr std::array<int, 64> kanRunLength = [] {
    std::array<int, 64> an{};
    for (int i = 0; i < 59; i++)
        an[i] = i + 1;
    an[59] = 128, an[60] = 256, an[61] = 512, an[62] = 1024, an[63] = 2048;
    return an;
}();

enum BlockKind { kMono = 0, kFullBlock = 1, kVoid = 2, kSolid = 3 };
enum FullKind { kNormal, kDouble, kHalf };

struct Block {
    BlockKind eKind;
    FullKind eFull = kNormal;
    std::vector<std::uint16_t> vnValues;  // mono: MCLR, MMAP; full: the FULL values; solid: colour
};

struct FrameEncoder {
    bool bSmk4;
    Stats& tStats;
    Caches tCaches;
    std::vector<Event> vtEvents;

    void Value(TreeId eTree, std::uint16_t nValue)
    {
        auto& an = tCaches.aan[eTree];
        int nSlot = -1;
        for (int i = 0; i < 3 && nSlot < 0; i++)
            if (an[i] == nValue)
                nSlot = i;
        if (nSlot >= 0) {
            vtEvents.push_back({Event::kCache, (BYTE)eTree, (std::uint16_t)nSlot});
            tStats.anCacheHits[eTree]++;
        } else {
            vtEvents.push_back({Event::kLiteral, (BYTE)eTree, nValue});
        }
        if (nValue != an[0])
            an = {nValue, an[0], an[1]};
    }

    Block Classify(const BYTE* pbAt, const BYTE* pbPrevAt, int nPitch, bool bKey) const
    {
        BYTE ab[16];
        for (int r = 0; r < 4; r++)
            std::memcpy(ab + 4 * r, pbAt + r * nPitch, 4);
        if (!bKey) {
            bool bSame = true;
            for (int r = 0; r < 4 && bSame; r++)
                bSame = !std::memcmp(ab + 4 * r, pbPrevAt + r * nPitch, 4);
            if (bSame)
                return {kVoid, kNormal, {}};
        }
        BYTE bLow = *std::min_element(ab, ab + 16), bHigh = *std::max_element(ab, ab + 16);
        if (bLow == bHigh)
            return {kSolid, kNormal, {bLow}};
        if (std::all_of(ab, ab + 16, [&](BYTE b) { return b == bLow || b == bHigh; })) {
            std::uint16_t nMap = 0;
            for (int i = 0; i < 16; i++)
                nMap |= (std::uint16_t)((ab[i] == bHigh) << i);
            return {kMono, kNormal, {(std::uint16_t)(bHigh << 8 | bLow), nMap}};
        }
        auto Pair = [&](int r, int c) {
            return (std::uint16_t)(ab[4 * r + c + 1] << 8 | ab[4 * r + c]);
        };
        if (bSmk4) {
            bool bSquares = true, bRowsDoubled = true;
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++) {
                    bSquares &= ab[4 * r + c] == ab[4 * (r & ~1) + (c & ~1)];
                    bRowsDoubled &= ab[4 * r + c] == ab[4 * (r & ~1) + c];
                }
            if (bSquares)
                return {
                    kFullBlock,
                    kDouble,
                    {(std::uint16_t)(ab[2] << 8 | ab[0]), (std::uint16_t)(ab[10] << 8 | ab[8])}};
            if (bRowsDoubled)
                return {kFullBlock, kHalf, {Pair(0, 2), Pair(0, 0), Pair(2, 2), Pair(2, 0)}};
        }
        Block tBlock{kFullBlock, kNormal, {}};
        for (int r = 0; r < 4; r++)
            tBlock.vnValues.push_back(Pair(r, 2)), tBlock.vnValues.push_back(Pair(r, 0));
        return tBlock;
    }

    static bool SameRun(const Block& a, const Block& b)
    {
        return a.eKind == b.eKind && (a.eKind != kSolid || a.vnValues[0] == b.vnValues[0]) &&
               (a.eKind != kFullBlock || a.eFull == b.eFull);
    }

    void Encode(const Picture& tCur, const Picture* ptPrev, bool bKey)
    {
        tCaches = {};
        vtEvents.clear();
        const int nPitch = tCur.nWidth, nBlocksX = tCur.nWidth / 4, nBlocksY = tCur.nHeight / 4;
        std::vector<Block> vtBlocks;
        vtBlocks.reserve((size_t)nBlocksX * nBlocksY);
        for (int by = 0; by < nBlocksY; by++)
            for (int bx = 0; bx < nBlocksX; bx++) {
                size_t nAt = (size_t)by * 4 * nPitch + bx * 4;
                vtBlocks.push_back(Classify(&tCur.vbIndex[nAt],
                                            ptPrev ? &ptPrev->vbIndex[nAt] : nullptr, nPitch,
                                            bKey || !ptPrev));
            }
        size_t i = 0;
        while (i < vtBlocks.size()) {
            size_t nRun = 1;
            while (i + nRun < vtBlocks.size() && SameRun(vtBlocks[i], vtBlocks[i + nRun]))
                nRun++;
            // Split the run into the lengths the table has, longest first.
            while (nRun) {
                int k = 63;
                while (kanRunLength[k] > (int)nRun)
                    k--;
                const Block& tFirst = vtBlocks[i];
                std::uint16_t nType = (std::uint16_t)(k << 2 | tFirst.eKind);
                if (tFirst.eKind == kSolid)
                    nType |= (std::uint16_t)(tFirst.vnValues[0] << 8);
                Value(kType, nType);
                tStats.nLongestRun = std::max(tStats.nLongestRun, kanRunLength[k]);
                if (tFirst.eKind == kFullBlock && bSmk4) {
                    if (tFirst.eFull == kDouble)
                        vtEvents.push_back({Event::kRaw, 1, 1});
                    else if (tFirst.eFull == kHalf)
                        vtEvents.push_back({Event::kRaw, 2, 2});  // 0, then 1
                    else
                        vtEvents.push_back({Event::kRaw, 2, 0});
                }
                for (int n = 0; n < kanRunLength[k]; n++, i++) {
                    const Block& tBlock = vtBlocks[i];
                    switch (tBlock.eKind) {
                    case kMono:
                        Value(kMclr, tBlock.vnValues[0]);
                        Value(kMmap, tBlock.vnValues[1]);
                        tStats.nMono++;
                        break;
                    case kFullBlock:
                        for (std::uint16_t v : tBlock.vnValues)
                            Value(kFull, v);
                        (tBlock.eFull == kDouble ? tStats.nDouble
                         : tBlock.eFull == kHalf ? tStats.nHalf
                                                 : tStats.nFull)++;
                        break;
                    case kVoid: tStats.nVoid++; break;
                    case kSolid: tStats.nSolid++; break;
                    }
                }
                nRun -= kanRunLength[k];
            }
        }
    }
};

struct EncodedFrame {
    std::vector<BYTE> vbPalette;  // empty when the palette is unchanged
    std::vector<Event> vtEvents;
    bool bKey;
};

void PutLe32(std::vector<BYTE>& vb, size_t nAt, std::uint32_t n)
{
    vb[nAt] = (BYTE)n, vb[nAt + 1] = (BYTE)(n >> 8), vb[nAt + 2] = (BYTE)(n >> 16),
    vb[nAt + 3] = (BYTE)(n >> 24);
}

struct Options {
    bool bSmk4 = true, bRing = false, bStats = false;
    long nRate = 100;  // as stored
    long nKeyEvery = 0;
    std::string strOut;
    std::vector<std::string> vstrIn;
};

long ParseNumber(const char* psz, const char* pszOption, long nMin, long nMax)
{
    char* pszEnd;
    long n = psz ? std::strtol(psz, &pszEnd, 10) : 0;
    if (!psz || *pszEnd || !*psz || n < nMin || n > nMax)
        Die(std::string(pszOption) + " needs a number from " + std::to_string(nMin) + " to " +
            std::to_string(nMax));
    return n;
}

constexpr const char* kpszUsage =
    "usage: smkenc [-2|-4] [--ms N | --rate10us N] [--key N] [--ring] [--stats] -o OUT.smk "
    "PICTURE...\n"
    "  -2, -4        SMK2 or SMK4 (default; adds the double and half full blocks)\n"
    "  --ms N        N milliseconds per frame (default 100)\n"
    "  --rate10us N  N units of 10 microseconds per frame\n"
    "  --key N       every Nth frame is a key frame (frame 0 always is)\n"
    "  --ring        add a ring frame leading from the last picture back to the first\n"
    "  --stats       print the block types, palette entry forms and cache hits used\n"
    "Pictures: 8-bit indexed PNG or BMP, all of one size, width and height multiples of 4.\n"
    "Palettes are stored with 6 bits per value: each value becomes the nearest the decoder's\n"
    "scaling gives (00 04 08 ... 41 45 ... FB FF), up to 2 off the picture's 8-bit value.\n";

Options ParseOptions(int argc, char** argv)
{
    Options tOptions;
    if (argc < 2) {
        std::fputs(kpszUsage, stderr);
        std::exit(2);
    }
    for (int i = 1; i < argc; i++) {
        std::string str = argv[i];
        if (str == "-2" || str == "-4")
            tOptions.bSmk4 = str == "-4";
        else if (str == "--ms")
            tOptions.nRate = ParseNumber(i + 1 < argc ? argv[++i] : nullptr, "--ms", 1, 0x7FFFFFFF);
        else if (str == "--rate10us")
            tOptions.nRate =
                -ParseNumber(i + 1 < argc ? argv[++i] : nullptr, "--rate10us", 1, 0x7FFFFFFF);
        else if (str == "--key")
            tOptions.nKeyEvery =
                ParseNumber(i + 1 < argc ? argv[++i] : nullptr, "--key", 1, 0x7FFFFFFF);
        else if (str == "--ring")
            tOptions.bRing = true;
        else if (str == "--stats")
            tOptions.bStats = true;
        else if (str == "--help" || str == "-h") {
            std::fputs(kpszUsage, stdout);
            std::exit(0);
        } else if (str == "-o" && i + 1 < argc)
            tOptions.strOut = argv[++i];
        else if (!str.empty() && str[0] == '-')
            Die("unknown option " + str + " (smkenc --help lists them)");
        else
            tOptions.vstrIn.push_back(str);
    }
    if (tOptions.strOut.empty())
        Die("no output file (-o OUT.smk)");
    if (tOptions.vstrIn.empty())
        Die("no pictures given");
    return tOptions;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options tOptions = ParseOptions(argc, argv);
    std::vector<Picture> vtPictures;
    for (const std::string& strPath : tOptions.vstrIn) {
        Picture tPicture = LoadPicture(strPath);
        if (tPicture.nWidth % 4 || tPicture.nHeight % 4)
            Die(strPath + ": width and height must be multiples of 4 (the picture is " +
                std::to_string(tPicture.nWidth) + " x " + std::to_string(tPicture.nHeight) + ")");
        if (!vtPictures.empty() &&
            (tPicture.nWidth != vtPictures[0].nWidth || tPicture.nHeight != vtPictures[0].nHeight))
            Die(strPath + ": the picture is " + std::to_string(tPicture.nWidth) + " x " +
                std::to_string(tPicture.nHeight) + ", the first one " +
                std::to_string(vtPictures[0].nWidth) + " x " +
                std::to_string(vtPictures[0].nHeight));
        vtPictures.push_back(std::move(tPicture));
    }

    Stats tStats;
    FrameEncoder tEncoder{tOptions.bSmk4, tStats, {}, {}};
    std::vector<EncodedFrame> vtFrames;
    const size_t nFrames = vtPictures.size(), nStored = nFrames + (tOptions.bRing ? 1 : 0);
    Palette6 abPrevPalette{};
    for (size_t f = 0; f < nStored; f++) {
        // The ring frame shows the first picture again, coded against the last one.
        const Picture& tCur = vtPictures[f % nFrames];
        const Picture* ptPrev = f ? &vtPictures[f - 1] : nullptr;
        const bool bKey =
            f == 0 || (f < nFrames && tOptions.nKeyEvery && f % tOptions.nKeyEvery == 0);
        Palette6 abPalette = Quantize(tCur.abRgb);
        EncodedFrame tFrame;
        tFrame.bKey = bKey;
        if (bKey || abPalette != abPrevPalette)
            tFrame.vbPalette = PaletteChunk(abPrevPalette, abPalette, bKey, tStats);
        abPrevPalette = abPalette;
        tEncoder.Encode(tCur, ptPrev, bKey);
        tFrame.vtEvents = std::move(tEncoder.vtEvents);
        tStats.nKeyFrames += bKey;
        vtFrames.push_back(std::move(tFrame));
    }

    // The trees, from what the frames code.
    std::array<std::map<std::uint32_t, std::uint64_t>, kTrees> amapLiteral;
    std::array<std::array<std::uint64_t, 3>, kTrees> aanCacheUses{};
    for (const EncodedFrame& tFrame : vtFrames)
        for (const Event& tEvent : tFrame.vtEvents)
            if (tEvent.eKind == Event::kLiteral)
                amapLiteral[tEvent.nTree][tEvent.nValue]++;
            else if (tEvent.eKind == Event::kCache)
                aanCacheUses[tEvent.nTree][tEvent.nValue]++;
    std::array<BigTree, kTrees> atTrees;
    BitWriter tTreeBits;
    for (int t = 0; t < kTrees; t++) {
        atTrees[t].Build(amapLiteral[t], aanCacheUses[t]);
        atTrees[t].Write(tTreeBits);
    }

    std::vector<std::vector<BYTE>> vvbChunks;
    for (const EncodedFrame& tFrame : vtFrames) {
        BitWriter tBits;
        for (const Event& tEvent : tFrame.vtEvents) {
            const BigTree& tTree = atTrees[tEvent.nTree < kTrees ? tEvent.nTree : 0];
            if (tEvent.eKind == Event::kRaw)
                tBits.Put(tEvent.nValue, tEvent.nTree);
            else if (tEvent.eKind == Event::kCache)
                tTree.tBody.mapCode.at(tTree.anEscape[tEvent.nValue]).WriteTo(tBits);
            else
                tTree.tBody.mapCode.at(tEvent.nValue).WriteTo(tBits);
        }
        std::vector<BYTE> vbChunk = tFrame.vbPalette;
        vbChunk.insert(vbChunk.end(), tBits.vb.begin(), tBits.vb.end());
        vbChunk.resize((vbChunk.size() + 3) & ~(size_t)3, 0);
        vvbChunks.push_back(std::move(vbChunk));
    }

    std::vector<BYTE> vbFile(104, 0);
    std::memcpy(vbFile.data(), tOptions.bSmk4 ? "SMK4" : "SMK2", 4);
    PutLe32(vbFile, 4, (std::uint32_t)vtPictures[0].nWidth);
    PutLe32(vbFile, 8, (std::uint32_t)vtPictures[0].nHeight);
    PutLe32(vbFile, 12, (std::uint32_t)nFrames);
    PutLe32(vbFile, 16, (std::uint32_t)tOptions.nRate);
    PutLe32(vbFile, 20, tOptions.bRing ? 1 : 0);
    PutLe32(vbFile, 52, (std::uint32_t)tTreeBits.vb.size());
    // Decoders size their tables by these, one entry per node of the tree (not per leaf), and
    // three for the cache slots.
    for (int t = 0; t < kTrees; t++)
        PutLe32(vbFile, 56 + 4 * t, (std::uint32_t)(4 * (2 * atTrees[t].nLeaves - 1 + 3)));
    for (size_t f = 0; f < nStored; f++) {
        vbFile.resize(vbFile.size() + 4);
        PutLe32(vbFile, vbFile.size() - 4,
                (std::uint32_t)vvbChunks[f].size() | (vtFrames[f].bKey ? 1 : 0));
    }
    for (size_t f = 0; f < nStored; f++)
        vbFile.push_back(vtFrames[f].vbPalette.empty() ? 0 : 1);
    vbFile.insert(vbFile.end(), tTreeBits.vb.begin(), tTreeBits.vb.end());
    for (const auto& vb : vvbChunks)
        vbFile.insert(vbFile.end(), vb.begin(), vb.end());

    FILE* pFile = std::fopen(tOptions.strOut.c_str(), "wb");
    if (!pFile)
        Die(tOptions.strOut + ": cannot create the file");
    bool bOk = std::fwrite(vbFile.data(), 1, vbFile.size(), pFile) == vbFile.size();
    bOk &= std::fclose(pFile) == 0;
    if (!bOk)
        Die(tOptions.strOut + ": cannot write the file");

    if (tOptions.bStats) {
        std::printf(
            "frames=%zu stored=%zu key=%ld solid=%ld mono=%ld full=%ld double=%ld half=%ld "
            "void=%ld "
            "palettes=%ld keep=%ld copy=%ld literal=%ld",
            nFrames, nStored, tStats.nKeyFrames, tStats.nSolid, tStats.nMono, tStats.nFull,
            tStats.nDouble, tStats.nHalf, tStats.nVoid, tStats.nPalettes, tStats.nKeep,
            tStats.nCopy, tStats.nLiteral);
        for (int t = 0; t < kTrees; t++)
            std::printf(" cache_%s=%ld", kapszTree[t], tStats.anCacheHits[t]);
        int nLongestCode = 0;
        for (const BigTree& tTree : atTrees)
            for (const Code& tCode : tTree.tBody.vtCode)
                nLongestCode = std::max(nLongestCode, tCode.nLength);
        std::printf(" longest_run=%d longest_code=%d bytes=%zu\n", tStats.nLongestRun, nLongestCode,
                    vbFile.size());
    }
    return 0;
}

/* Test-side writers of the stand-in's sprite and tile files, written from its README rather
 * than from its code, and the picture a draw must leave (the oracle). */
#ifndef VQ_SPRITEFILES_H
#define VQ_SPRITEFILES_H

#include <windows.h>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include "VqCmpLoad.h"

/* One cel: pixels row-major, top row first; -1 is transparent. */
struct TestCel {
    int nWidth = 0, nHeight = 0, nOffsetX = 0, nOffsetY = 0;
    /* Holds nWidth * nHeight entries, each -1 or a colour index from 0 to 255. */
    std::vector<int> anPixels;
    int At(int i, int j) const { return anPixels[(size_t)j * nWidth + i]; }
};

/* Low byte first, and bits above 16 are dropped: an offset of -32, masked to 0xFFE0, is stored as
   E0 FF. */
inline void Put16(std::vector<BYTE>& v, unsigned n)
{
    v.push_back((BYTE)n);
    v.push_back((BYTE)(n >> 8));
}
inline void Put32(std::vector<BYTE>& v, unsigned n)
{
    Put16(v, n & 0xFFFF);
    Put16(v, n >> 16);
}
/* Overwrites four bytes that must already exist; it fills in table entries whose offsets are known
   only once the data before them is written. */
inline void Set32(std::vector<BYTE>& v, size_t at, unsigned n)
{
    for (int k = 0; k < 4; k++)
        v[at + k] = (BYTE)(n >> (8 * k));
}

/* Runs of at most 255 transparent and 255 opaque pixels. */
inline void EncodeRow(std::vector<BYTE>& v, const TestCel& c, int j)
{
    /* Each pass writes a skip count, a pixel count and the pixels. The row -1 -1 7 8 -1 becomes 2
       2 7 8 1 0, and 300 clear pixels become 255 0 45 0. A row of width 0 writes nothing. */
    int i = 0;
    while (i < c.nWidth) {
        int nSkip = 0, nCount = 0;
        while (i < c.nWidth && c.At(i, j) < 0 && nSkip < 255) {
            nSkip++;
            i++;
        }
        /* An index and not a pointer, since push_back may move the buffer before the count is
           filled in. */
        size_t nAt = v.size();
        v.push_back((BYTE)nSkip);
        v.push_back(0);
        while (i < c.nWidth && c.At(i, j) >= 0 && nCount < 255) {
            v.push_back((BYTE)c.At(i, j));
            nCount++;
            i++;
        }
        v[nAt + 1] = (BYTE)nCount;
    }
}

inline std::vector<BYTE> SpriteFile(const std::vector<TestCel>& cels, const BYTE* pbPalette = nullptr)
{
    std::vector<BYTE> v = {'V', 'Q', 'S', 'P'};
    Put16(v, 1);
    Put16(v, pbPalette ? 1 : 0);
    Put16(v, (unsigned)cels.size());
    Put16(v, 0);
    if (pbPalette)
        v.insert(v.end(), pbPalette, pbPalette + 768);
    /* The cel table follows the 12-byte header, or the palette if there is one: at 12 or 780. */
    size_t nTable = v.size();
    v.resize(v.size() + 4 * cels.size());
    for (size_t k = 0; k < cels.size(); k++) {
        const TestCel& c = cels[k];
        size_t nCel = v.size();
        /* Cel offsets count from the start of the file, row offsets below from the start of the
           cel. With one cel of height 2 and no palette, the cel is at 16, its row table at 24 and
           row 0 at 32, stored as 16. */
        Set32(v, nTable + 4 * k, (unsigned)nCel);
        Put16(v, (unsigned)c.nWidth);
        Put16(v, (unsigned)c.nHeight);
        Put16(v, (unsigned)(c.nOffsetX & 0xFFFF));
        Put16(v, (unsigned)(c.nOffsetY & 0xFFFF));
        size_t nRows = v.size();
        v.resize(v.size() + 4 * (size_t)c.nHeight);
        for (int j = 0; j < c.nHeight; j++) {
            Set32(v, nRows + 4 * (size_t)j, (unsigned)(v.size() - nCel));
            EncodeRow(v, c, j);
        }
    }
    return v;
}

/* A tile set: tiles of blocks (offset, image), 32 x 32 images. */
struct TestBlock {
    int nOffsetX, nOffsetY, nImage;
};
inline std::vector<BYTE> TileFile(const std::vector<std::vector<TestBlock>>& tiles, int nImages,
                                  unsigned uSeed)
{
    std::vector<BYTE> v = {'V', 'Q', 'T', 'L'};
    size_t nBlocks = 0;
    for (const auto& t : tiles)
        nBlocks += t.size();
    Put16(v, 1);
    Put16(v, 0);
    Put16(v, (unsigned)tiles.size());
    Put16(v, (unsigned)nBlocks);
    Put16(v, (unsigned)nImages);
    Put16(v, 0);
    /* Index of the tile's first block in the shared block list: tiles of 2 and 3 blocks get (0, 2)
       and (2, 3). The blocks must follow in the same tile order. */
    unsigned nFirst = 0;
    for (const auto& t : tiles) {
        Put16(v, nFirst);
        Put16(v, (unsigned)t.size());
        nFirst += (unsigned)t.size();
    }
    for (const auto& t : tiles)
        for (const TestBlock& b : t) {
            Put16(v, (unsigned)(b.nOffsetX & 0xFFFF));
            Put16(v, (unsigned)(b.nOffsetY & 0xFFFF));
            Put16(v, (unsigned)b.nImage);
            Put16(v, 0);
        }
    /* The standard fixes the output of mt19937, so a seed gives the same image bytes on each
       platform. */
    std::mt19937 rng(uSeed);
    for (int i = 0; i < nImages * 1024; i++)
        v.push_back((BYTE)rng());
    return v;
}

/* Sides run from 0 to nMaxSide inclusive, so empty cels occur too. */
inline TestCel RandomCel(std::mt19937& rng, int nMaxSide)
{
    TestCel c;
    c.nWidth = (int)(rng() % (nMaxSide + 1));
    c.nHeight = (int)(rng() % (nMaxSide + 1));
    c.nOffsetX = (int)(rng() % 41) - 20 - c.nWidth / 2;
    c.nOffsetY = (int)(rng() % 21) - 10;
    int nDensity = (int)(rng() % 5);  /* 0 all clear ... 4 all opaque */
    for (int k = 0; k < c.nWidth * c.nHeight; k++) {
        /* Densities 1 to 3 make a pixel opaque in 1 to 3 cases out of 4. */
        bool bOpaque = nDensity == 4 || (nDensity > 0 && (int)(rng() % 4) < nDensity);
        c.anPixels.push_back(bOpaque ? (int)(rng() % 256) : -1);
    }
    /* Long runs, so that the 255 limits are crossed. */
    if (c.nWidth > 0 && rng() % 3 == 0) {
        int j = (int)(rng() % (c.nHeight ? c.nHeight : 1));
        for (int i = 0; i < c.nWidth && c.nHeight; i++)
            c.anPixels[(size_t)j * c.nWidth + i] = (rng() % 2) ? 7 : -1;
    }
    return c;
}

/* What a draw must leave in a buffer (the README's rules, one pixel at a time). */
struct Target {
    BYTE* pb;
    int nWidth, nHeight;   /* pitch = width */
    int nClipLeft, nClipRight;
    /* Takes 64-bit coordinates so that a far-off position plus an offset does not wrap back into
       the buffer. The right and bottom limits are exclusive. */
    bool Inside(long long x, long long y) const
    {
        return x >= nClipLeft && x < nClipRight && x >= 0 && x < nWidth && y >= 0 &&
               y < nHeight;
    }
};

struct Tables {
    const BYTE* pbLight = nullptr;
    const BYTE* pbRecolor = nullptr;
    const BYTE* pbMode = nullptr;
    bool bBlend = false;
};

/* y + nOffsetY is the line just below the cel: at (100, 200), a 64 x 100 cel with offsets -32 and
   0 covers columns 68 to 131 and rows 100 to 199. nEndRow is exclusive, and both row limits are
   cut to the cel. */
inline void OracleCel(const Target& t, const TestCel& c, int x, int y, const Tables& tab,
                      int nFirstRow, int nEndRow)
{
    long long nLeft = (long long)x + c.nOffsetX, nTop = (long long)y + c.nOffsetY - c.nHeight;
    for (int j = nFirstRow < 0 ? 0 : nFirstRow; j < nEndRow && j < c.nHeight; j++)
        for (int i = 0; i < c.nWidth; i++) {
            int p = c.At(i, j);
            if (p < 0 || !t.Inside(nLeft + i, nTop + j))
                continue;
            BYTE* pb = t.pb + (size_t)(nTop + j) * t.nWidth + (size_t)(nLeft + i);
            BYTE b = (BYTE)p;
            /* The order matters: recolouring picks the index that the light table then maps. A
               blend table is indexed by the old pixel times 256 plus the new colour; a plain mode
               table by the old pixel alone, so there the cel's colours only decide which pixels
               change. */
            if (tab.pbRecolor)
                b = tab.pbRecolor[b];
            if (tab.pbLight)
                b = tab.pbLight[b];
            if (tab.pbMode && tab.bBlend)
                b = tab.pbMode[*pb * 256 + b];
            else if (tab.pbMode)
                b = tab.pbMode[*pb];
            *pb = b;
        }
}

inline void OracleShadow(const Target& t, const TestCel& c, int x, int y, const BYTE* pbShadow)
{
    long long nLeft = (long long)x + c.nOffsetX, nBottom = (long long)y + c.nOffsetY;
    for (int j = 0; j < c.nHeight; j++) {
        int nRise = c.nHeight - 1 - j;
        /* Every second row counted from the bottom casts a shadow, except the top row: height 5
           uses rises 0 and 2, height 1 none. */
        if (nRise % 2 || nRise + 1 >= c.nHeight)
            continue;
        /* The shadow has half the height and leans left: the row at rise 4 lands 2 lines up and 4
           pixels to the left. */
        long long nRowY = nBottom - 1 - nRise / 2;
        for (int i = 0; i < c.nWidth; i++) {
            long long nColX = nLeft + i - nRise;
            if (c.At(i, j) < 0 || !t.Inside(nColX, nRowY))
                continue;
            BYTE* pb = t.pb + (size_t)nRowY * t.nWidth + (size_t)nColX;
            /* With a table, the old pixel is blended with colour 0. Without one, every other pixel
               turns 0 in a checkerboard tied to buffer coordinates, so it does not shift with the
               cel. */
            if (pbShadow)
                *pb = pbShadow[*pb * 256];
            else if (((nColX + nRowY) & 1) == 0)
                *pb = 0;
        }
    }
}

#endif

/* spriteconv: turns indexed PNG or BMP pictures into the sprite and tile files of our VqCMP
 * stand-in (formats: standins/VqCMP/README.md).
 *
 *   spriteconv sprite [-x OX] [-y OY] [-k INDEX] -o OUT.vqs PICTURE...
 *       one cel per picture, in order. OX and OY default to -width/2 and 0, so that (x, y)
 *       names the point under the middle of the cel's bottom row.
 *   spriteconv tiles [-t WxH] [-k INDEX] -o OUT.vqt PICTURE
 *       the picture is cut into tiles of W x H pixels (multiples of 32, default 64x64), left
 *       to right, then top to bottom; each tile lists its 32 x 32 blocks with their offsets
 *       from the tile's top-left, leaving out blocks that are wholly transparent.
 *
 * Pixels are decoded with stb_image, which hands out colours rather than indexes, so each
 * colour is mapped back to its index through the picture's own palette (the PNG PLTE chunk or
 * the BMP colour table): a colour must appear in the palette, and a colour that two entries
 * share is refused, since its index cannot be told. Transparent are the pixels with alpha 0
 * (a PNG tRNS chunk) and, with -k, the pixels of that index. In tile files transparent pixels
 * become the key index (0 unless -k says otherwise). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#include "stb_image.h"

typedef unsigned char BYTE;

typedef struct Picture {
    int nWidth, nHeight;
    int* pnIndex;         /* -1 transparent */
    BYTE abPalette[768];
} Picture;

static void Die(const char* pszFormat, const char* pszArg)
{
    fprintf(stderr, "spriteconv: ");
    fprintf(stderr, pszFormat, pszArg);
    fprintf(stderr, "\n");
    exit(1);
}

static BYTE* ReadFile(const char* pszPath, size_t* pnSize)
{
    FILE* pFile = fopen(pszPath, "rb");
    BYTE* pb;
    long n;
    if (!pFile)
        Die("cannot open %s", pszPath);
    fseek(pFile, 0, SEEK_END);
    n = ftell(pFile);
    fseek(pFile, 0, SEEK_SET);
    pb = (BYTE*)malloc(n > 0 ? (size_t)n : 1);
    if (!pb || n < 0 || fread(pb, 1, (size_t)n, pFile) != (size_t)n)
        Die("cannot read %s", pszPath);
    fclose(pFile);
    *pnSize = (size_t)n;
    return pb;
}

static unsigned Be32(const BYTE* pb)
{
    return (unsigned)pb[0] << 24 | (unsigned)pb[1] << 16 | (unsigned)pb[2] << 8 | pb[3];
}
static unsigned Le32(const BYTE* pb)
{
    return pb[0] | (unsigned)pb[1] << 8 | (unsigned)pb[2] << 16 | (unsigned)pb[3] << 24;
}

static void PutBe32(BYTE* pb, unsigned n)
{
    pb[0] = (BYTE)(n >> 24); pb[1] = (BYTE)(n >> 16); pb[2] = (BYTE)(n >> 8); pb[3] = (BYTE)n;
}
static void PutLe32(BYTE* pb, unsigned n)
{
    pb[0] = (BYTE)n; pb[1] = (BYTE)(n >> 8); pb[2] = (BYTE)(n >> 16); pb[3] = (BYTE)(n >> 24);
}

/* Where the palette sits in the file: the PLTE chunk's first byte, or the BMP colour table's. */
typedef struct PaletteSpot {
    int bPng;
    size_t nAt;
} PaletteSpot;

/* The palette's entries as RGB, and how many there are; 0 when the file has none. */
static int ReadPalette(const char* pszPath, const BYTE* pb, size_t nSize, BYTE* pbPalette,
                       PaletteSpot* ptSpot)
{
    static const BYTE abPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    memset(pbPalette, 0, 768);
    if (nSize >= 8 && !memcmp(pb, abPng, 8)) {
        size_t nAt = 8;
        while (nAt + 12 <= nSize) {
            unsigned nLength = Be32(pb + nAt);
            if (nLength > nSize - nAt - 12)
                Die("%s: PNG chunk runs past the end", pszPath);
            if (!memcmp(pb + nAt + 4, "PLTE", 4)) {
                if (nLength % 3 || nLength > 768)
                    Die("%s: bad PLTE chunk", pszPath);
                memcpy(pbPalette, pb + nAt + 8, nLength);
                ptSpot->bPng = 1;
                ptSpot->nAt = nAt;
                return (int)(nLength / 3);
            }
            nAt += 12 + nLength;
        }
        return 0;
    }
    if (nSize >= 54 && pb[0] == 'B' && pb[1] == 'M') {
        unsigned nHeader = Le32(pb + 14), nBits = pb[28] | pb[29] << 8, nUsed = Le32(pb + 46);
        unsigned nCount, i;
        if (nBits > 8)
            return 0;
        if (nHeader < 40)
            Die("%s: only BMP pictures with a header of 40 bytes or more are read", pszPath);
        nCount = nUsed ? nUsed : 1u << nBits;
        if (nCount > 256 || 14 + (size_t)nHeader + 4 * (size_t)nCount > nSize)
            Die("%s: bad BMP colour table", pszPath);
        for (i = 0; i < nCount; i++) {
            const BYTE* pbQuad = pb + 14 + nHeader + 4 * i;
            pbPalette[3 * i] = pbQuad[2];
            pbPalette[3 * i + 1] = pbQuad[1];
            pbPalette[3 * i + 2] = pbQuad[0];
        }
        ptSpot->bPng = 0;
        ptSpot->nAt = 14 + nHeader;
        return (int)nCount;
    }
    Die("%s: not a PNG or BMP picture", pszPath);
    return 0;
}

/* The decoder hands out colours, and an index past a short palette would give whatever its
 * own table held there. A copy of the file with the palette widened to 256 entries, the new
 * ones all of a colour the real entries do not have, lets such pixels be told apart. */
static BYTE* WidenPalette(const BYTE* pb, size_t nSize, int nEntries, const PaletteSpot* ptSpot,
                          const BYTE* pbSentinel, size_t* pnWide)
{
    size_t nAdded = (size_t)(256 - nEntries) * (ptSpot->bPng ? 3 : 4);
    size_t nTableEnd = ptSpot->bPng ? ptSpot->nAt + 8 + 3 * (size_t)nEntries
                                    : ptSpot->nAt + 4 * (size_t)nEntries;
    BYTE* pbWide = (BYTE*)malloc(nSize + nAdded);
    size_t i;
    if (!pbWide)
        Die("%s", "out of memory");
    memcpy(pbWide, pb, nTableEnd);
    for (i = 0; i < (size_t)(256 - nEntries); i++) {
        BYTE* pbEntry = pbWide + nTableEnd + i * (ptSpot->bPng ? 3 : 4);
        if (ptSpot->bPng) {
            memcpy(pbEntry, pbSentinel, 3);
        } else {
            pbEntry[0] = pbSentinel[2]; pbEntry[1] = pbSentinel[1]; pbEntry[2] = pbSentinel[0];
            pbEntry[3] = 0;
        }
    }
    memcpy(pbWide + nTableEnd + nAdded, pb + nTableEnd, nSize - nTableEnd);
    if (ptSpot->bPng) {
        PutBe32(pbWide + ptSpot->nAt, 768);  /* the decoder does not check chunk sums */
    } else {
        unsigned nOffBits = Le32(pb + 10);
        PutLe32(pbWide + 2, (unsigned)(nSize + nAdded));
        if (nOffBits >= nTableEnd)
            PutLe32(pbWide + 10, nOffBits + (unsigned)nAdded);
        PutLe32(pbWide + 46, 256);
    }
    *pnWide = nSize + nAdded;
    return pbWide;
}

static void LoadPicture(const char* pszPath, int nKey, Picture* ptPicture)
{
    size_t nSize, nWide, i;
    BYTE* pbFile = ReadFile(pszPath, &nSize);
    PaletteSpot tSpot;
    int nEntries = ReadPalette(pszPath, pbFile, nSize, ptPicture->abPalette, &tSpot), nChannels;
    BYTE abSentinel[3] = {1, 2, 3};
    BYTE* pbWide;
    BYTE* pbPixels;
    if (!nEntries)
        Die("%s: the picture has no palette (save it as an indexed picture)", pszPath);
    for (i = 0; i < (size_t)nEntries; i++) {
        if (!memcmp(ptPicture->abPalette + 3 * i, abSentinel, 3)) {
            abSentinel[2]++;  /* try the next colour against every entry again */
            if (!abSentinel[2])
                abSentinel[1]++;
            i = (size_t)-1;
        }
    }
    pbWide = WidenPalette(pbFile, nSize, nEntries, &tSpot, abSentinel, &nWide);
    pbPixels = stbi_load_from_memory(pbWide, (int)nWide, &ptPicture->nWidth, &ptPicture->nHeight,
                                     &nChannels, 4);
    free(pbWide);
    if (!pbPixels)
        Die("%s: cannot decode the picture", pszPath);
    ptPicture->pnIndex = (int*)malloc(sizeof(int) * (size_t)ptPicture->nWidth * ptPicture->nHeight);
    if (!ptPicture->pnIndex)
        Die("%s", "out of memory");
    for (i = 0; i < (size_t)ptPicture->nWidth * ptPicture->nHeight; i++) {
        const BYTE* pbRgba = pbPixels + 4 * i;
        int nFound = -1, nMatches = 0, k;
        if (pbRgba[3] == 0) {
            ptPicture->pnIndex[i] = -1;
            continue;
        }
        for (k = 0; k < nEntries; k++) {
            const BYTE* pbEntry = ptPicture->abPalette + 3 * k;
            if (pbEntry[0] == pbRgba[0] && pbEntry[1] == pbRgba[1] && pbEntry[2] == pbRgba[2]) {
                if (nFound < 0)
                    nFound = k;
                nMatches++;
            }
        }
        if (nFound < 0 && !memcmp(pbRgba, abSentinel, 3))
            Die("%s: a pixel's index lies past the end of the palette", pszPath);
        if (nFound < 0)
            Die("%s: a pixel's colour is not in the palette", pszPath);
        if (nMatches > 1) {
            fprintf(stderr, "spriteconv: %s: pixel (%d, %d): palette entries share its colour\n",
                    pszPath, (int)(i % ptPicture->nWidth), (int)(i / ptPicture->nWidth));
            exit(1);
        }
        ptPicture->pnIndex[i] = nFound == nKey ? -1 : nFound;
    }
    stbi_image_free(pbPixels);
    free(pbFile);
}

/* ---- writing ---- */

typedef struct Out {
    BYTE* pb;
    size_t nSize, nCapacity;
} Out;

static void Put(Out* ptOut, unsigned nValue, int nBytes)
{
    int k;
    if (ptOut->nSize + (size_t)nBytes > ptOut->nCapacity) {
        ptOut->nCapacity = ptOut->nCapacity * 2 + 4096;
        ptOut->pb = (BYTE*)realloc(ptOut->pb, ptOut->nCapacity);
        if (!ptOut->pb)
            Die("%s", "out of memory");
    }
    for (k = 0; k < nBytes; k++)
        ptOut->pb[ptOut->nSize++] = (BYTE)(nValue >> (8 * k));
}

static void Patch32(Out* ptOut, size_t nAt, unsigned nValue)
{
    int k;
    for (k = 0; k < 4; k++)
        ptOut->pb[nAt + k] = (BYTE)(nValue >> (8 * k));
}

static void PutHead(Out* ptOut, const char* pszMagic)
{
    int k;
    for (k = 0; k < 4; k++)
        Put(ptOut, (BYTE)pszMagic[k], 1);
    Put(ptOut, 1, 2);  /* version */
    Put(ptOut, 1, 2);  /* flags: palette present */
}

static void WriteFile(const char* pszPath, const Out* ptOut)
{
    FILE* pFile = fopen(pszPath, "wb");
    if (!pFile || fwrite(ptOut->pb, 1, ptOut->nSize, pFile) != ptOut->nSize || fclose(pFile))
        Die("cannot write %s", pszPath);
}

/* One row as runs of at most 255 transparent and 255 opaque pixels. */
static void PutRow(Out* ptOut, const int* pnRow, int nWidth)
{
    int i = 0;
    while (i < nWidth) {
        int nSkip = 0, nCount = 0;
        size_t nAt;
        while (i < nWidth && pnRow[i] < 0 && nSkip < 255) {
            nSkip++;
            i++;
        }
        Put(ptOut, (unsigned)nSkip, 1);
        nAt = ptOut->nSize;
        Put(ptOut, 0, 1);
        while (i < nWidth && pnRow[i] >= 0 && nCount < 255) {
            Put(ptOut, (unsigned)pnRow[i], 1);
            nCount++;
            i++;
        }
        ptOut->pb[nAt] = (BYTE)nCount;
    }
}

static int MakeSprite(int argc, char** argv)
{
    const char* pszOut = NULL;
    int nKey = -1, bOffsetX = 0, nOffsetX = 0, nOffsetY = 0, nCels = 0, i, k;
    char** ppszIn = (char**)calloc((size_t)argc, sizeof(char*));
    Out tOut = {NULL, 0, 0};
    size_t nTable = 0;
    for (i = 0; i < argc; i++) {
        if (!strcmp(argv[i], "-o") && i + 1 < argc)
            pszOut = argv[++i];
        else if (!strcmp(argv[i], "-k") && i + 1 < argc)
            nKey = atoi(argv[++i]);
        else if (!strcmp(argv[i], "-x") && i + 1 < argc)
            nOffsetX = atoi(argv[++i]), bOffsetX = 1;
        else if (!strcmp(argv[i], "-y") && i + 1 < argc)
            nOffsetY = atoi(argv[++i]);
        else if (argv[i][0] == '-')
            Die("unknown option %s", argv[i]);
        else
            ppszIn[nCels++] = argv[i];
    }
    if (!pszOut || !nCels)
        Die("%s", "usage: spriteconv sprite [-x OX] [-y OY] [-k INDEX] -o OUT.vqs PICTURE...");
    if (nCels > 4096)
        Die("%s", "at most 4096 cels");
    for (i = 0; i < nCels; i++) {
        Picture tPicture;
        size_t nCel, nRows;
        LoadPicture(ppszIn[i], nKey, &tPicture);
        if (tPicture.nWidth > 2048 || tPicture.nHeight > 2048)
            Die("%s: a cel is at most 2048 pixels a side", ppszIn[i]);
        if (i == 0) {
            PutHead(&tOut, "VQSP");
            Put(&tOut, (unsigned)nCels, 2);
            Put(&tOut, 0, 2);
            for (k = 0; k < 768; k++)
                Put(&tOut, tPicture.abPalette[k], 1);
            nTable = tOut.nSize;
            for (k = 0; k < nCels; k++)
                Put(&tOut, 0, 4);
        }
        nCel = tOut.nSize;
        Patch32(&tOut, nTable + 4 * (size_t)i, (unsigned)nCel);
        Put(&tOut, (unsigned)tPicture.nWidth, 2);
        Put(&tOut, (unsigned)tPicture.nHeight, 2);
        Put(&tOut, (unsigned)(bOffsetX ? nOffsetX : -(tPicture.nWidth / 2)) & 0xFFFF, 2);
        Put(&tOut, (unsigned)nOffsetY & 0xFFFF, 2);
        nRows = tOut.nSize;
        for (k = 0; k < tPicture.nHeight; k++)
            Put(&tOut, 0, 4);
        for (k = 0; k < tPicture.nHeight; k++) {
            Patch32(&tOut, nRows + 4 * (size_t)k, (unsigned)(tOut.nSize - nCel));
            PutRow(&tOut, tPicture.pnIndex + (size_t)k * tPicture.nWidth, tPicture.nWidth);
        }
        free(tPicture.pnIndex);
    }
    WriteFile(pszOut, &tOut);
    printf("%s: %d cel(s), %u bytes\n", pszOut, nCels, (unsigned)tOut.nSize);
    free(tOut.pb);
    free(ppszIn);
    return 0;
}

#define BLOCK 32

static int MakeTiles(int argc, char** argv)
{
    const char* pszOut = NULL;
    const char* pszIn = NULL;
    int nKey = -1, nTileW = 64, nTileH = 64, i;
    Picture tPicture;
    Out tOut = {NULL, 0, 0};
    int nAcross, nDown, nTiles, nBlocks = 0, tx, ty, bx, by;
    int *pnFirst, *pnCount, *pnBlockX, *pnBlockY;
    BYTE bTransparent;
    for (i = 0; i < argc; i++) {
        if (!strcmp(argv[i], "-o") && i + 1 < argc)
            pszOut = argv[++i];
        else if (!strcmp(argv[i], "-k") && i + 1 < argc)
            nKey = atoi(argv[++i]);
        else if (!strcmp(argv[i], "-t") && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &nTileW, &nTileH) != 2)
                Die("bad tile size %s", argv[i]);
        } else if (argv[i][0] == '-')
            Die("unknown option %s", argv[i]);
        else if (!pszIn)
            pszIn = argv[i];
        else
            Die("one picture only: %s", argv[i]);
    }
    if (!pszOut || !pszIn)
        Die("%s", "usage: spriteconv tiles [-t WxH] [-k INDEX] -o OUT.vqt PICTURE");
    if (nTileW <= 0 || nTileH <= 0 || nTileW % BLOCK || nTileH % BLOCK || nTileW > 1024 ||
        nTileH > 1024)
        Die("%s", "tile sides are multiples of 32, at most 1024");
    LoadPicture(pszIn, nKey, &tPicture);
    bTransparent = (BYTE)(nKey >= 0 ? nKey : 0);
    nAcross = (tPicture.nWidth + nTileW - 1) / nTileW;
    nDown = (tPicture.nHeight + nTileH - 1) / nTileH;
    nTiles = nAcross * nDown;
    if (nTiles < 1 || nTiles > 4096)
        Die("%s: 1 to 4096 tiles", pszIn);
    {
        size_t nMax = (size_t)nTiles * (nTileW / BLOCK) * (nTileH / BLOCK);
        pnFirst = (int*)calloc((size_t)nTiles, sizeof(int));
        pnCount = (int*)calloc((size_t)nTiles, sizeof(int));
        pnBlockX = (int*)calloc(nMax, sizeof(int));
        pnBlockY = (int*)calloc(nMax, sizeof(int));
    }
    /* A block is kept when any of its pixels is opaque; pixels past the picture are clear. */
    for (ty = 0; ty < nDown; ty++)
        for (tx = 0; tx < nAcross; tx++) {
            int nTile = ty * nAcross + tx;
            pnFirst[nTile] = nBlocks;
            for (by = 0; by < nTileH; by += BLOCK)
                for (bx = 0; bx < nTileW; bx += BLOCK) {
                    int x0 = tx * nTileW + bx, y0 = ty * nTileH + by, x, y, bAny = 0;
                    for (y = y0; y < y0 + BLOCK && y < tPicture.nHeight && !bAny; y++)
                        for (x = x0; x < x0 + BLOCK && x < tPicture.nWidth; x++)
                            if (tPicture.pnIndex[(size_t)y * tPicture.nWidth + x] >= 0) {
                                bAny = 1;
                                break;
                            }
                    if (!bAny)
                        continue;
                    pnBlockX[nBlocks] = x0;
                    pnBlockY[nBlocks] = y0;
                    pnCount[nTile]++;
                    nBlocks++;
                }
        }
    if (nBlocks > 65535)
        Die("%s: more than 65535 blocks", pszIn);
    PutHead(&tOut, "VQTL");
    Put(&tOut, (unsigned)nTiles, 2);
    Put(&tOut, (unsigned)nBlocks, 2);
    Put(&tOut, (unsigned)nBlocks, 2);  /* one image per block */
    Put(&tOut, 0, 2);
    for (i = 0; i < 768; i++)
        Put(&tOut, tPicture.abPalette[i], 1);
    for (i = 0; i < nTiles; i++) {
        Put(&tOut, (unsigned)pnFirst[i], 2);
        Put(&tOut, (unsigned)pnCount[i], 2);
    }
    for (ty = 0; ty < nDown; ty++)
        for (tx = 0; tx < nAcross; tx++) {
            int nTile = ty * nAcross + tx;
            for (i = pnFirst[nTile]; i < pnFirst[nTile] + pnCount[nTile]; i++) {
                Put(&tOut, (unsigned)(pnBlockX[i] - tx * nTileW), 2);
                Put(&tOut, (unsigned)(pnBlockY[i] - ty * nTileH), 2);
                Put(&tOut, (unsigned)i, 2);
                Put(&tOut, 0, 2);
            }
        }
    for (i = 0; i < nBlocks; i++) {
        int x, y;
        for (y = pnBlockY[i]; y < pnBlockY[i] + BLOCK; y++)
            for (x = pnBlockX[i]; x < pnBlockX[i] + BLOCK; x++) {
                int n = x < tPicture.nWidth && y < tPicture.nHeight
                            ? tPicture.pnIndex[(size_t)y * tPicture.nWidth + x]
                            : -1;
                Put(&tOut, n < 0 ? bTransparent : (unsigned)n, 1);
            }
    }
    WriteFile(pszOut, &tOut);
    printf("%s: %d tile(s), %d block(s), %u bytes\n", pszOut, nTiles, nBlocks,
           (unsigned)tOut.nSize);
    free(tOut.pb);
    free(tPicture.pnIndex);
    free(pnFirst);
    free(pnCount);
    free(pnBlockX);
    free(pnBlockY);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 2 && !strcmp(argv[1], "sprite"))
        return MakeSprite(argc - 2, argv + 2);
    if (argc >= 2 && !strcmp(argv[1], "tiles"))
        return MakeTiles(argc - 2, argv + 2);
    fprintf(stderr, "usage: spriteconv sprite|tiles ... (see the comment at the top of "
                    "tools/spriteconv/spriteconv.c)\n");
    return 2;
}

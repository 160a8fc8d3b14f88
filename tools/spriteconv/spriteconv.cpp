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
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#include "stb_image.h"

namespace {

using BYTE = unsigned char;
using Bytes = std::vector<BYTE>;

struct Picture {
    int nWidth = 0, nHeight = 0;
    std::vector<int> anIndex;  // -1 transparent
    std::array<BYTE, 768> abPalette = {};

    int At(int x, int y) const { return anIndex[static_cast<size_t>(y) * nWidth + x]; }
};

[[noreturn]] void Die(const char* pszFormat, const char* pszArg)
{
    fprintf(stderr, "spriteconv: ");
    fprintf(stderr, pszFormat, pszArg);
    fprintf(stderr, "\n");
    exit(1);
}

struct FileCloser {
    void operator()(FILE* pFile) const { fclose(pFile); }
};
using File = std::unique_ptr<FILE, FileCloser>;

Bytes ReadFile(const char* pszPath)
{
    const File pFile(fopen(pszPath, "rb"));
    if (!pFile)
        Die("cannot open %s", pszPath);
    fseek(pFile.get(), 0, SEEK_END);
    const long n = ftell(pFile.get());
    fseek(pFile.get(), 0, SEEK_SET);
    if (n < 0)
        Die("cannot read %s", pszPath);
    Bytes ab(static_cast<size_t>(n));
    if (fread(ab.data(), 1, ab.size(), pFile.get()) != ab.size())
        Die("cannot read %s", pszPath);
    return ab;
}

unsigned Be32(const BYTE* pb)
{
    return unsigned{pb[0]} << 24 | unsigned{pb[1]} << 16 | unsigned{pb[2]} << 8 | pb[3];
}
unsigned Le32(const BYTE* pb)
{
    return pb[0] | unsigned{pb[1]} << 8 | unsigned{pb[2]} << 16 | unsigned{pb[3]} << 24;
}

void PutBe32(BYTE* pb, unsigned n)
{
    pb[0] = static_cast<BYTE>(n >> 24);
    pb[1] = static_cast<BYTE>(n >> 16);
    pb[2] = static_cast<BYTE>(n >> 8);
    pb[3] = static_cast<BYTE>(n);
}
void PutLe32(BYTE* pb, unsigned n)
{
    pb[0] = static_cast<BYTE>(n);
    pb[1] = static_cast<BYTE>(n >> 8);
    pb[2] = static_cast<BYTE>(n >> 16);
    pb[3] = static_cast<BYTE>(n >> 24);
}

// Where the palette sits in the file: the PLTE chunk's first byte, or the BMP colour table's.
struct PaletteSpot {
    bool bPng = false;
    size_t nAt = 0;
};

// The palette's entries as RGB, and how many there are; 0 when the file has none.
int ReadPalette(const char* pszPath, const Bytes& abFile, std::array<BYTE, 768>& abPalette,
                PaletteSpot& tSpot)
{
    static constexpr BYTE abPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const BYTE* pb = abFile.data();
    const size_t nSize = abFile.size();
    abPalette.fill(0);
    if (nSize >= 8 && !memcmp(pb, abPng, 8)) {
        for (size_t nAt = 8; nAt + 12 <= nSize;) {
            const unsigned nLength = Be32(pb + nAt);
            if (nLength > nSize - nAt - 12)
                Die("%s: PNG chunk runs past the end", pszPath);
            if (!memcmp(pb + nAt + 4, "PLTE", 4)) {
                if (nLength % 3 || nLength > 768)
                    Die("%s: bad PLTE chunk", pszPath);
                memcpy(abPalette.data(), pb + nAt + 8, nLength);
                tSpot = {.bPng = true, .nAt = nAt};
                return static_cast<int>(nLength / 3);
            }
            nAt += 12 + nLength;
        }
        return 0;
    }
    if (nSize >= 54 && pb[0] == 'B' && pb[1] == 'M') {
        const unsigned nHeader = Le32(pb + 14), nBits = pb[28] | pb[29] << 8;
        const unsigned nUsed = Le32(pb + 46);
        if (nBits > 8)
            return 0;
        if (nHeader < 40)
            Die("%s: only BMP pictures with a header of 40 bytes or more are read", pszPath);
        const unsigned nCount = nUsed ? nUsed : 1u << nBits;
        if (nCount > 256 || 14 + size_t{nHeader} + 4 * size_t{nCount} > nSize)
            Die("%s: bad BMP colour table", pszPath);
        for (unsigned i = 0; i < nCount; i++) {
            const BYTE* pbQuad = pb + 14 + nHeader + 4 * i;
            abPalette[3 * i] = pbQuad[2];
            abPalette[3 * i + 1] = pbQuad[1];
            abPalette[3 * i + 2] = pbQuad[0];
        }
        tSpot = {.bPng = false, .nAt = 14 + size_t{nHeader}};
        return static_cast<int>(nCount);
    }
    Die("%s: not a PNG or BMP picture", pszPath);
}

// The decoder hands out colours, and an index past a short palette would give whatever its
// own table held there. A copy of the file with the palette widened to 256 entries, the new
// ones all of a colour the real entries do not have, lets such pixels be told apart.
Bytes WidenPalette(const Bytes& abFile, int nEntries, const PaletteSpot& tSpot,
                   const std::array<BYTE, 3>& abSentinel)
{
    const size_t nEntrySize = tSpot.bPng ? 3 : 4;
    const size_t nAdded = static_cast<size_t>(256 - nEntries) * nEntrySize;
    const size_t nTableEnd = tSpot.bPng ? tSpot.nAt + 8 + 3 * static_cast<size_t>(nEntries)
                                        : tSpot.nAt + 4 * static_cast<size_t>(nEntries);
    Bytes abWide(abFile.begin(), abFile.begin() + static_cast<ptrdiff_t>(nTableEnd));
    for (int i = nEntries; i < 256; i++) {
        if (tSpot.bPng)
            abWide.insert(abWide.end(), abSentinel.begin(), abSentinel.end());
        else
            abWide.insert(abWide.end(), {abSentinel[2], abSentinel[1], abSentinel[0], 0});
    }
    abWide.insert(abWide.end(), abFile.begin() + static_cast<ptrdiff_t>(nTableEnd), abFile.end());
    if (tSpot.bPng) {
        PutBe32(abWide.data() + tSpot.nAt, 768);  // the decoder does not check chunk sums
    } else {
        const unsigned nOffBits = Le32(abFile.data() + 10);
        PutLe32(abWide.data() + 2, static_cast<unsigned>(abWide.size()));
        if (nOffBits >= nTableEnd)
            PutLe32(abWide.data() + 10, nOffBits + static_cast<unsigned>(nAdded));
        PutLe32(abWide.data() + 46, 256);
    }
    return abWide;
}

struct PixelsFree {
    void operator()(BYTE* pb) const { stbi_image_free(pb); }
};

Picture LoadPicture(const char* pszPath, int nKey)
{
    const Bytes abFile = ReadFile(pszPath);
    Picture tPicture;
    PaletteSpot tSpot;
    const int nEntries = ReadPalette(pszPath, abFile, tPicture.abPalette, tSpot);
    if (!nEntries)
        Die("%s: the picture has no palette (save it as an indexed picture)", pszPath);
    // The first colour, counting up from (1, 2, 3), that no entry has.
    std::array<BYTE, 3> abSentinel = {1, 2, 3};
    const auto Used = [&] {
        for (int i = 0; i < nEntries; i++)
            if (!memcmp(tPicture.abPalette.data() + 3 * i, abSentinel.data(), 3))
                return true;
        return false;
    };
    while (Used()) {
        abSentinel[2]++;
        if (!abSentinel[2])
            abSentinel[1]++;
    }
    const Bytes abWide = WidenPalette(abFile, nEntries, tSpot, abSentinel);
    int nChannels;
    const std::unique_ptr<BYTE, PixelsFree> pbPixels(
        stbi_load_from_memory(abWide.data(), static_cast<int>(abWide.size()), &tPicture.nWidth,
                              &tPicture.nHeight, &nChannels, 4));
    if (!pbPixels)
        Die("%s: cannot decode the picture", pszPath);
    tPicture.anIndex.resize(static_cast<size_t>(tPicture.nWidth) * tPicture.nHeight);
    for (size_t i = 0; i < tPicture.anIndex.size(); i++) {
        const BYTE* pbRgba = pbPixels.get() + 4 * i;
        if (pbRgba[3] == 0) {
            tPicture.anIndex[i] = -1;
            continue;
        }
        int nFound = -1, nMatches = 0;
        for (int k = 0; k < nEntries; k++) {
            if (!memcmp(tPicture.abPalette.data() + 3 * k, pbRgba, 3)) {
                if (nFound < 0)
                    nFound = k;
                nMatches++;
            }
        }
        if (nFound < 0 && !memcmp(pbRgba, abSentinel.data(), 3))
            Die("%s: a pixel's index lies past the end of the palette", pszPath);
        if (nFound < 0)
            Die("%s: a pixel's colour is not in the palette", pszPath);
        if (nMatches > 1) {
            fprintf(stderr, "spriteconv: %s: pixel (%d, %d): palette entries share its colour\n",
                    pszPath, static_cast<int>(i % tPicture.nWidth),
                    static_cast<int>(i / tPicture.nWidth));
            exit(1);
        }
        tPicture.anIndex[i] = nFound == nKey ? -1 : nFound;
    }
    return tPicture;
}

// ---- writing ----

// Little-endian fields appended to a growing file.
struct Out {
    Bytes ab;

    void Put(unsigned nValue, int nBytes)
    {
        for (int k = 0; k < nBytes; k++)
            ab.push_back(static_cast<BYTE>(nValue >> (8 * k)));
    }
    void Patch32(size_t nAt, unsigned nValue)
    {
        for (int k = 0; k < 4; k++)
            ab[nAt + k] = static_cast<BYTE>(nValue >> (8 * k));
    }
    void PutHead(const char* pszMagic)
    {
        ab.insert(ab.end(), pszMagic, pszMagic + 4);
        Put(1, 2);  // version
        Put(1, 2);  // flags: palette present
    }
    void PutPalette(const std::array<BYTE, 768>& abPalette)
    {
        ab.insert(ab.end(), abPalette.begin(), abPalette.end());
    }
    size_t Size() const { return ab.size(); }
};

void WriteFile(const char* pszPath, const Out& tOut)
{
    FILE* pFile = fopen(pszPath, "wb");
    if (!pFile)
        Die("cannot write %s", pszPath);
    const bool bWritten = fwrite(tOut.ab.data(), 1, tOut.Size(), pFile) == tOut.Size();
    if (fclose(pFile) || !bWritten)
        Die("cannot write %s", pszPath);
}

// One row as runs of at most 255 transparent and 255 opaque pixels.
void PutRow(Out& tOut, const int* pnRow, int nWidth)
{
    for (int i = 0; i < nWidth;) {
        int nSkip = 0, nCount = 0;
        while (i < nWidth && pnRow[i] < 0 && nSkip < 255) {
            nSkip++;
            i++;
        }
        tOut.Put(static_cast<unsigned>(nSkip), 1);
        const size_t nAt = tOut.Size();
        tOut.Put(0, 1);
        while (i < nWidth && pnRow[i] >= 0 && nCount < 255) {
            tOut.Put(static_cast<unsigned>(pnRow[i]), 1);
            nCount++;
            i++;
        }
        tOut.ab[nAt] = static_cast<BYTE>(nCount);
    }
}

// An option and what it does with the word after it.
struct Option {
    const char* pszName;
    std::function<void(const char*)> fnTake;
};

// Walks a command's words: an option of the list takes the word after it, any other word
// starting with '-' (or an option with nothing after it) is refused, the rest are pictures.
void ReadArgs(int argc, char** argv, std::initializer_list<Option> atOptions,
              const std::function<void(const char*)>& fnPicture)
{
    for (int i = 0; i < argc; i++) {
        const Option* ptOption = nullptr;
        for (const Option& t : atOptions)
            if (!strcmp(argv[i], t.pszName) && i + 1 < argc)
                ptOption = &t;
        if (ptOption) {
            ptOption->fnTake(argv[++i]);
        } else if (argv[i][0] == '-') {
            Die("unknown option %s", argv[i]);
        } else {
            fnPicture(argv[i]);
        }
    }
}

int MakeSprite(int argc, char** argv)
{
    const char* pszOut = nullptr;
    int nKey = -1, nOffsetX = 0, nOffsetY = 0;
    bool bOffsetX = false;
    std::vector<const char*> apszIn;
    ReadArgs(argc, argv,
             {{"-o", [&](const char* psz) { pszOut = psz; }},
              {"-k", [&](const char* psz) { nKey = atoi(psz); }},
              {"-x", [&](const char* psz) { nOffsetX = atoi(psz); bOffsetX = true; }},
              {"-y", [&](const char* psz) { nOffsetY = atoi(psz); }}},
             [&](const char* psz) { apszIn.push_back(psz); });
    const int nCels = static_cast<int>(apszIn.size());
    if (!pszOut || !nCels)
        Die("%s", "usage: spriteconv sprite [-x OX] [-y OY] [-k INDEX] -o OUT.vqs PICTURE...");
    if (nCels > 4096)
        Die("%s", "at most 4096 cels");
    Out tOut;
    size_t nTable = 0;
    for (int i = 0; i < nCels; i++) {
        const Picture tPicture = LoadPicture(apszIn[i], nKey);
        if (tPicture.nWidth > 2048 || tPicture.nHeight > 2048)
            Die("%s: a cel is at most 2048 pixels a side", apszIn[i]);
        if (i == 0) {
            // The header and palette come from the first picture.
            tOut.PutHead("VQSP");
            tOut.Put(static_cast<unsigned>(nCels), 2);
            tOut.Put(0, 2);
            tOut.PutPalette(tPicture.abPalette);
            nTable = tOut.Size();
            for (int k = 0; k < nCels; k++)
                tOut.Put(0, 4);
        }
        const size_t nCel = tOut.Size();
        tOut.Patch32(nTable + 4 * static_cast<size_t>(i), static_cast<unsigned>(nCel));
        tOut.Put(static_cast<unsigned>(tPicture.nWidth), 2);
        tOut.Put(static_cast<unsigned>(tPicture.nHeight), 2);
        tOut.Put(static_cast<unsigned>(bOffsetX ? nOffsetX : -(tPicture.nWidth / 2)) & 0xFFFF, 2);
        tOut.Put(static_cast<unsigned>(nOffsetY) & 0xFFFF, 2);
        const size_t nRows = tOut.Size();
        for (int k = 0; k < tPicture.nHeight; k++)
            tOut.Put(0, 4);
        for (int k = 0; k < tPicture.nHeight; k++) {
            tOut.Patch32(nRows + 4 * static_cast<size_t>(k),
                         static_cast<unsigned>(tOut.Size() - nCel));
            PutRow(tOut, &tPicture.anIndex[static_cast<size_t>(k) * tPicture.nWidth],
                   tPicture.nWidth);
        }
    }
    WriteFile(pszOut, tOut);
    printf("%s: %d cel(s), %u bytes\n", pszOut, nCels, static_cast<unsigned>(tOut.Size()));
    return 0;
}

constexpr int BLOCK = 32;

struct Block {
    int nX, nY;  // the block's top-left pixel in the picture
};

int MakeTiles(int argc, char** argv)
{
    const char* pszOut = nullptr;
    const char* pszIn = nullptr;
    int nKey = -1, nTileW = 64, nTileH = 64;
    ReadArgs(argc, argv,
             {{"-o", [&](const char* psz) { pszOut = psz; }},
              {"-k", [&](const char* psz) { nKey = atoi(psz); }},
              {"-t", [&](const char* psz) {
                   if (sscanf(psz, "%dx%d", &nTileW, &nTileH) != 2)
                       Die("bad tile size %s", psz);
               }}},
             [&](const char* psz) {
                 if (pszIn)
                     Die("one picture only: %s", psz);
                 pszIn = psz;
             });
    if (!pszOut || !pszIn)
        Die("%s", "usage: spriteconv tiles [-t WxH] [-k INDEX] -o OUT.vqt PICTURE");
    if (nTileW <= 0 || nTileH <= 0 || nTileW % BLOCK || nTileH % BLOCK || nTileW > 1024 ||
        nTileH > 1024)
        Die("%s", "tile sides are multiples of 32, at most 1024");
    const Picture tPicture = LoadPicture(pszIn, nKey);
    const BYTE bTransparent = static_cast<BYTE>(nKey >= 0 ? nKey : 0);
    const int nAcross = (tPicture.nWidth + nTileW - 1) / nTileW;
    const int nDown = (tPicture.nHeight + nTileH - 1) / nTileH;
    const int nTiles = nAcross * nDown;
    if (nTiles < 1 || nTiles > 4096)
        Die("%s: 1 to 4096 tiles", pszIn);
    // The pixel at (x, y), clear past the picture.
    const auto Pixel = [&](int x, int y) {
        return x < tPicture.nWidth && y < tPicture.nHeight ? tPicture.At(x, y) : -1;
    };
    // A block is kept when any of its pixels is opaque; tiles list theirs in order.
    std::vector<int> anFirst(static_cast<size_t>(nTiles)), anCount(static_cast<size_t>(nTiles));
    std::vector<Block> atBlocks;
    for (int ty = 0; ty < nDown; ty++)
        for (int tx = 0; tx < nAcross; tx++) {
            const int nTile = ty * nAcross + tx;
            anFirst[nTile] = static_cast<int>(atBlocks.size());
            for (int by = 0; by < nTileH; by += BLOCK)
                for (int bx = 0; bx < nTileW; bx += BLOCK) {
                    const int x0 = tx * nTileW + bx, y0 = ty * nTileH + by;
                    bool bAny = false;
                    for (int y = y0; y < y0 + BLOCK && !bAny; y++)
                        for (int x = x0; x < x0 + BLOCK && !bAny; x++)
                            bAny = Pixel(x, y) >= 0;
                    if (!bAny)
                        continue;
                    atBlocks.push_back({.nX = x0, .nY = y0});
                    anCount[nTile]++;
                }
        }
    const int nBlocks = static_cast<int>(atBlocks.size());
    if (nBlocks > 65535)
        Die("%s: more than 65535 blocks", pszIn);
    Out tOut;
    tOut.PutHead("VQTL");
    tOut.Put(static_cast<unsigned>(nTiles), 2);
    tOut.Put(static_cast<unsigned>(nBlocks), 2);
    tOut.Put(static_cast<unsigned>(nBlocks), 2);  // one image per block
    tOut.Put(0, 2);
    tOut.PutPalette(tPicture.abPalette);
    for (int i = 0; i < nTiles; i++) {
        tOut.Put(static_cast<unsigned>(anFirst[i]), 2);
        tOut.Put(static_cast<unsigned>(anCount[i]), 2);
    }
    for (int ty = 0; ty < nDown; ty++)
        for (int tx = 0; tx < nAcross; tx++) {
            const int nTile = ty * nAcross + tx;
            for (int i = anFirst[nTile]; i < anFirst[nTile] + anCount[nTile]; i++) {
                tOut.Put(static_cast<unsigned>(atBlocks[i].nX - tx * nTileW), 2);
                tOut.Put(static_cast<unsigned>(atBlocks[i].nY - ty * nTileH), 2);
                tOut.Put(static_cast<unsigned>(i), 2);
                tOut.Put(0, 2);
            }
        }
    for (const Block& tBlock : atBlocks)
        for (int y = tBlock.nY; y < tBlock.nY + BLOCK; y++)
            for (int x = tBlock.nX; x < tBlock.nX + BLOCK; x++) {
                const int n = Pixel(x, y);
                tOut.Put(n < 0 ? bTransparent : static_cast<unsigned>(n), 1);
            }
    WriteFile(pszOut, tOut);
    printf("%s: %d tile(s), %d block(s), %u bytes\n", pszOut, nTiles, nBlocks,
           static_cast<unsigned>(tOut.Size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && !strcmp(argv[1], "sprite"))
        return MakeSprite(argc - 2, argv + 2);
    if (argc >= 2 && !strcmp(argv[1], "tiles"))
        return MakeTiles(argc - 2, argv + 2);
    fprintf(stderr, "usage: spriteconv sprite|tiles ... (see the comment at the top of "
                    "tools/spriteconv/spriteconv.cpp)\n");
    return 2;
}

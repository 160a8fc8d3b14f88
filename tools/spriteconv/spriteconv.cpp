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
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "Picture.h"

void Die(const char* pszFormat, const char* pszArg)
{
    fprintf(stderr, "spriteconv: ");
    fprintf(stderr, pszFormat, pszArg);
    fprintf(stderr, "\n");
    exit(1);
}

namespace {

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

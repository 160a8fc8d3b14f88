/* 8-bit BMP pictures: uncompressed or RLE8, rows stored bottom-up or top-down. The file is
 * outside input: every field is checked before it is used, and nothing is read past the
 * data or written past the caller's pixels. */
#include <windows.h>
#include <cstdint>
#include <cstring>
#include "Oskel.h"

namespace {

constexpr uint32_t FILE_HEADER_SIZE = 14;
constexpr uint32_t CORE_HEADER_SIZE = 12;   /* the old header: 16-bit sizes, 3-byte colours */
constexpr uint32_t INFO_HEADER_SIZE = 40;   /* this one and every longer one */
constexpr uint32_t COMPRESSION_NONE = 0;
constexpr uint32_t COMPRESSION_RLE8 = 1;

/* The file's bytes; reads past the end give 0 and are noted. */
struct ByteReader {
    const BYTE* pb;
    uint64_t nSize;
    bool Has(uint64_t nOffset, uint64_t nCount) const { return nOffset <= nSize && nCount <= nSize - nOffset; }
    uint32_t U16(uint64_t n) const { return Has(n, 2) ? pb[n] | pb[n + 1] << 8 : 0; }
    uint32_t U32(uint64_t n) const
    {
        return Has(n, 4) ? uint32_t{pb[n]} | uint32_t{pb[n + 1]} << 8 | uint32_t{pb[n + 2]} << 16 |
                               uint32_t{pb[n + 3]} << 24
                         : 0;
    }
};

struct BmpHeader {
    int nWidth;
    int nHeight;          /* rows, always positive */
    bool bTopDown;
    uint32_t nCompression;
    uint32_t nPixelOffset;
    uint32_t nPaletteOffset;
    uint32_t nColours;    /* palette entries in the file */
    uint32_t nColourSize; /* 4, or 3 for the old header */
};

bool ReadHeader(const ByteReader& tIn, BmpHeader* ptHeader)
{
    if (!tIn.Has(0, FILE_HEADER_SIZE + 4) || tIn.pb[0] != 'B' || tIn.pb[1] != 'M')
        return false;
    const uint32_t nHeaderSize = tIn.U32(FILE_HEADER_SIZE);
    int64_t nWidth, nHeight;
    uint32_t nPlanes, nBits, nColoursUsed = 0;
    if (nHeaderSize == CORE_HEADER_SIZE) {
        if (!tIn.Has(FILE_HEADER_SIZE, CORE_HEADER_SIZE))
            return false;
        nWidth = tIn.U16(18);
        nHeight = tIn.U16(20);
        nPlanes = tIn.U16(22);
        nBits = tIn.U16(24);
        ptHeader->nCompression = COMPRESSION_NONE;
        ptHeader->nColourSize = 3;
    } else if (nHeaderSize >= INFO_HEADER_SIZE) {
        if (!tIn.Has(FILE_HEADER_SIZE, INFO_HEADER_SIZE))
            return false;
        nWidth = static_cast<int32_t>(tIn.U32(18));
        nHeight = static_cast<int32_t>(tIn.U32(22));
        nPlanes = tIn.U16(26);
        nBits = tIn.U16(28);
        ptHeader->nCompression = tIn.U32(30);
        nColoursUsed = tIn.U32(46);
        ptHeader->nColourSize = 4;
    } else {
        return false;
    }
    /* A negative height means rows are stored top-down. */
    ptHeader->bTopDown = nHeight < 0;
    if (nHeight < 0)
        nHeight = -nHeight;
    if (nPlanes != 1 || nBits != 8 || nWidth <= 0 || nHeight <= 0 || nHeight > INT32_MAX)
        return false;
    if (ptHeader->nCompression != COMPRESSION_NONE && ptHeader->nCompression != COMPRESSION_RLE8)
        return false;
    if (nColoursUsed == 0 || nColoursUsed > 256)
        nColoursUsed = 256;
    ptHeader->nWidth = static_cast<int>(nWidth);
    ptHeader->nHeight = static_cast<int>(nHeight);
    ptHeader->nPixelOffset = tIn.U32(10);
    ptHeader->nPaletteOffset = FILE_HEADER_SIZE + nHeaderSize;
    ptHeader->nColours = nColoursUsed;
    return true;
}

/* Entries the file holds, as red, green, blue, 0; the rest of the 256 are black. A palette
 * cut short by the pixels or the end of the file ends there. */
void ReadPalette(const ByteReader& tIn, const BmpHeader& tHeader, BYTE* pbPalette1024)
{
    memset(pbPalette1024, 0, 1024);
    uint64_t nOffset = tHeader.nPaletteOffset;
    for (uint32_t i = 0; i < tHeader.nColours; i++, nOffset += tHeader.nColourSize) {
        if (!tIn.Has(nOffset, tHeader.nColourSize) ||
            (tHeader.nPixelOffset > tHeader.nPaletteOffset &&
             nOffset + tHeader.nColourSize > tHeader.nPixelOffset))
            break;
        pbPalette1024[4 * i + 0] = tIn.pb[nOffset + 2];
        pbPalette1024[4 * i + 1] = tIn.pb[nOffset + 1];
        pbPalette1024[4 * i + 2] = tIn.pb[nOffset + 0];
    }
}

/* Output row of the file's row n. */
inline BYTE* RowOf(BYTE* pbPixels, const BmpHeader& tHeader, int64_t nRow)
{
    const int64_t nOut = tHeader.bTopDown ? nRow : tHeader.nHeight - 1 - nRow;
    return pbPixels + nOut * tHeader.nWidth;
}

bool DecodeUncompressed(const ByteReader& tIn, const BmpHeader& tHeader, BYTE* pbPixels)
{
    const uint64_t nStride = (uint64_t{static_cast<uint32_t>(tHeader.nWidth)} + 3) & ~uint64_t{3};
    /* The last row's padding may be missing; its pixels may not. */
    if (!tIn.Has(tHeader.nPixelOffset, nStride * (tHeader.nHeight - 1) + tHeader.nWidth))
        return false;
    const BYTE* pbRow = tIn.pb + tHeader.nPixelOffset;
    for (int64_t nRow = 0; nRow < tHeader.nHeight; nRow++, pbRow += nStride)
        memcpy(RowOf(pbPixels, tHeader, nRow), pbRow, static_cast<size_t>(tHeader.nWidth));
    return true;
}

/* Fills nCount pixels of a row from nX on with what pfnPixel gives, dropping those past the
 * row's end: writers code the padding of the stored row too. */
template <class F> void PutPixels(BYTE* pbRow, int64_t nX, int64_t nCount, int64_t nWidth, F fnPixel)
{
    for (int64_t i = 0; i < nCount && nX + i < nWidth; i++)
        pbRow[nX + i] = fnPixel(i);
}

/* Runs and literal strings; pixels the stream skips (moves, early line or picture ends)
 * keep index 0. Pixels on a row past the picture, a move past its top, or a stream that
 * stops before its end mark make the file malformed. */
bool DecodeRle8(const ByteReader& tIn, const BmpHeader& tHeader, BYTE* pbPixels)
{
    memset(pbPixels, 0, static_cast<size_t>(tHeader.nWidth) * static_cast<size_t>(tHeader.nHeight));
    uint64_t n = tHeader.nPixelOffset;
    int64_t nX = 0, nRow = 0;
    const int64_t nW = tHeader.nWidth, nH = tHeader.nHeight;
    for (;;) {
        if (!tIn.Has(n, 2))
            return false;
        const uint32_t nCount = tIn.pb[n], nValue = tIn.pb[n + 1];
        n += 2;
        if (nCount > 0) {
            if (nRow >= nH)
                return false;
            PutPixels(RowOf(pbPixels, tHeader, nRow), nX, nCount, nW,
                      [nValue](int64_t) { return static_cast<BYTE>(nValue); });
            nX += nCount;
            continue;
        }
        switch (nValue) {
        case 0:  /* end of line */
            nX = 0;
            nRow++;
            break;
        case 1:  /* end of picture */
            return true;
        case 2:  /* move right and up the picture */
            if (!tIn.Has(n, 2))
                return false;
            nX += tIn.pb[n];
            nRow += tIn.pb[n + 1];
            n += 2;
            if (nRow > nH)
                return false;
            break;
        default: {  /* nValue literal pixels, padded to an even count */
            if (nRow >= nH || !tIn.Has(n, nValue))
                return false;
            const BYTE* pbLiteral = tIn.pb + n;
            PutPixels(RowOf(pbPixels, tHeader, nRow), nX, nValue, nW,
                      [pbLiteral](int64_t i) { return pbLiteral[i]; });
            nX += nValue;
            n += nValue + (nValue & 1);
            break;
        }
        }
    }
}

}  // namespace

/* nA is the caller's mode; 8-bit pictures decode the same in every mode. */
extern "C" int __cdecl OskelDecodeImage(int nA, const void* pData, DWORD dwSize,
                                        BYTE* pbPalette1024, BYTE* pbPixels, int nCapacity,
                                        int* pnWidth, int* pnHeight, int* pnBitsPerPixel)
{
    (void)nA;
    if (pnWidth)
        *pnWidth = 0;
    if (pnHeight)
        *pnHeight = 0;
    if (pnBitsPerPixel)
        *pnBitsPerPixel = 0;
    if (!pData || !pbPixels)
        return 0;
    const ByteReader tIn = {static_cast<const BYTE*>(pData), dwSize};
    BmpHeader tHeader;
    if (!ReadHeader(tIn, &tHeader))
        return 0;
    if (nCapacity < 0 || int64_t{tHeader.nWidth} * tHeader.nHeight > nCapacity)
        return 0;
    const bool bDecoded = tHeader.nCompression == COMPRESSION_RLE8
                              ? DecodeRle8(tIn, tHeader, pbPixels)
                              : DecodeUncompressed(tIn, tHeader, pbPixels);
    if (!bDecoded)
        return 0;
    if (pbPalette1024)
        ReadPalette(tIn, tHeader, pbPalette1024);
    if (pnWidth)
        *pnWidth = tHeader.nWidth;
    if (pnHeight)
        *pnHeight = tHeader.nHeight;
    if (pnBitsPerPixel)
        *pnBitsPerPixel = 8;
    return 1;
}

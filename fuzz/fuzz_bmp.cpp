// 8-bit BMP files as outside input to the file library's decoder. The file sits in a block
// of exactly its size and the pixels in one of exactly the capacity, so any read or write past
// either is caught. What decodes must decode the same into a buffer of exactly its size, and
// be refused by one a byte smaller.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Oskel.h"

namespace {

constexpr int CAPACITY = 1 << 16;

int Decode(const std::vector<BYTE>& file, int nCapacity, std::vector<BYTE>* pPixels, int* pnWidth,
           int* pnHeight)
{
    pPixels->assign(static_cast<size_t>(nCapacity), 0xCD);
    BYTE abPalette[1024];
    int nBits = -1;
    const int nResult = OskelDecodeImage(2, file.data(), static_cast<DWORD>(file.size()), abPalette,
                                         pPixels->data(), nCapacity, pnWidth, pnHeight, &nBits);
    if (nResult && nBits != 8)
        abort();
    return nResult;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const std::vector<BYTE> file(pbData, pbData + nSize);
    std::vector<BYTE> pixels, exact;
    int nWidth = 0, nHeight = 0;
    if (!Decode(file, CAPACITY, &pixels, &nWidth, &nHeight))
        return 0;
    const int64_t nPixels = int64_t{nWidth} * nHeight;
    if (nWidth <= 0 || nHeight <= 0 || nPixels > CAPACITY)
        abort();
    int nWidth2 = 0, nHeight2 = 0;
    if (!Decode(file, static_cast<int>(nPixels), &exact, &nWidth2, &nHeight2) ||
        nWidth2 != nWidth || nHeight2 != nHeight ||
        memcmp(exact.data(), pixels.data(), static_cast<size_t>(nPixels)) != 0)
        abort();
    if (Decode(file, static_cast<int>(nPixels - 1), &exact, &nWidth2, &nHeight2))
        abort();
    return 0;
}

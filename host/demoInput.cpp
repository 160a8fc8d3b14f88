// Checks of the game scene's input files.
#include "demoInput.h"
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Assembles the value byte by byte, low byte first, so neither the host's byte order nor alignment
// matters. There is no bounds check: the caller must have made sure that i + 3 lies inside ab.
uint32_t Le32(const std::vector<BYTE>& ab, size_t i)
{
    return uint32_t(ab[i]) | uint32_t(ab[i + 1]) << 8 | uint32_t(ab[i + 2]) << 16 |
           uint32_t(ab[i + 3]) << 24;
}

unsigned Le16(const std::vector<BYTE>& ab, size_t i)
{
    return unsigned(ab[i]) | unsigned(ab[i + 1]) << 8;
}

std::string Size(long nWidth, long nHeight)
{
    return std::to_string(nWidth) + " x " + std::to_string(nHeight);
}

} // namespace

// Reads in 64 KB pieces until fread returns 0, so the size need not be known beforehand. strWhy is
// set only on failure. If opening fails, abData keeps its old contents; after a read error it
// holds the part read so far.
bool ReadWholeFile(const std::string& strPath, std::vector<BYTE>& abData, std::string& strWhy)
{
    FILE* pFile = fopen(strPath.c_str(), "rb");
    if (!pFile) {
        strWhy = std::string("cannot open: ") + strerror(errno);
        return false;
    }
    abData.clear();
    BYTE ab[65536];
    size_t n;
    while ((n = fread(ab, 1, sizeof ab, pFile)) > 0)
        abData.insert(abData.end(), ab, ab + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it has to be asked before fclose.
    bool bError = ferror(pFile);
    fclose(pFile);
    if (bError) {
        strWhy = "cannot read it";
        return false;
    }
    if (abData.empty()) {
        strWhy = "the file is empty";
        return false;
    }
    return true;
}

bool CheckBanner(const std::vector<BYTE>& ab, std::string& strWhy)
{
    // 54 bytes are the 14-byte file header plus a 40-byte info header, so the fixed offsets read
    // below, up to byte 33, are all in range.
    if (ab.size() < 54 || ab[0] != 'B' || ab[1] != 'M') {
        strWhy = "not a BMP picture";
        return false;
    }
    uint32_t dwOffset = Le32(ab, 10), dwHeader = Le32(ab, 14);
    if (dwHeader < 40) {
        strWhy = "not a BMP picture with a Windows header";
        return false;
    }
    long nWidth = int32_t(Le32(ab, 18)), nHeight = int32_t(Le32(ab, 22));
    unsigned nBits = Le16(ab, 28);
    uint32_t dwCompression = Le32(ab, 30);
    if (nBits != 8) {
        strWhy = "has " + std::to_string(nBits) + " bits per pixel, a banner has 8";
        return false;
    }
    // A negative height marks a BMP whose rows are stored top-down, so both signs of 60 pass.
    if (nWidth != 468 || (nHeight != 60 && nHeight != -60)) {
        strWhy = "is " + Size(nWidth, nHeight < 0 ? -nHeight : nHeight) + ", a banner is 468 x 60";
        return false;
    }
    if (dwCompression != 0 && dwCompression != 1) {
        strWhy = "is compressed in a way other than RLE8";
        return false;
    }
    // Uncompressed rows are padded to four bytes; RLE8 data must at least be there.
    uint64_t qwNeeded = uint64_t(dwOffset) + (dwCompression == 0 ? 468 * 60 : 2);
    // The pixels may not start inside the headers. For example, with an offset of 1078, an
    // uncompressed banner needs 1078 + 28080 = 29158 bytes.
    if (dwOffset < 14 + dwHeader || ab.size() < qwNeeded) {
        strWhy = "is truncated (" + std::to_string(ab.size()) + " bytes, " +
                 std::to_string(qwNeeded) + " needed)";
        return false;
    }
    return true;
}

// Checks sizes in stages, each making the next reads possible: fixed header, frame table, then all
// the data. t is filled only once everything has passed.
bool CheckMovie(const std::vector<BYTE>& ab, int nMaxWidth, int nMaxHeight, MovieInfo& t,
                std::string& strWhy)
{
    // The header: signature, width, height, frames, rate, flags, 7 audio sizes, tree size,
    // 4 tree sizes, 7 audio rates, padding: 104 bytes, then 4 + 1 bytes a frame.
    if (ab.size() < 104 || memcmp(ab.data(), "SMK", 3) || (ab[3] != '2' && ab[3] != '4')) {
        strWhy = "not a Smacker movie";
        return false;
    }
    uint32_t dwWidth = Le32(ab, 4), dwHeight = Le32(ab, 8), dwFrames = Le32(ab, 12);
    int32_t nRate = int32_t(Le32(ab, 16));
    if (!dwWidth || !dwHeight || dwWidth > uint32_t(nMaxWidth) || dwHeight > uint32_t(nMaxHeight)) {
        strWhy = "is " + Size(long(dwWidth), long(dwHeight)) + ", the scene takes movies from 1 x 1 to " +
                 Size(nMaxWidth, nMaxHeight);
        return false;
    }
    // The upper limit also keeps the later conversion to int in range.
    if (!dwFrames || dwFrames > 1000000) {
        strWhy = "has " + std::to_string(dwFrames) + " frames";
        return false;
    }
    // A ring frame (flag bit 0) has its entry after the last one.
    const uint64_t qwEntries = uint64_t(dwFrames) + (Le32(ab, 20) & 1);
    if (ab.size() < 104 + qwEntries * 5) {
        strWhy = "is truncated (" + std::to_string(ab.size()) + " bytes, the frame table alone needs " +
                 std::to_string(104 + qwEntries * 5) + ")";
        return false;
    }
    // The low two bits of a frame's size entry are flags, so they are masked off: 0x1001 counts as
    // 0x1000 bytes. The 64-bit sum cannot wrap here.
    uint64_t qwFrameBytes = 0;
    for (uint64_t i = 0; i < qwEntries; i++)
        qwFrameBytes += Le32(ab, 104 + 4 * size_t(i)) & ~3u;
    uint64_t qwNeeded = 104 + qwEntries * 5 + Le32(ab, 52) + qwFrameBytes;
    if (ab.size() < qwNeeded) {
        strWhy = "is truncated (" + std::to_string(ab.size()) + " bytes, " +
                 std::to_string(qwNeeded) + " needed)";
        return false;
    }
    t.nWidth = int(dwWidth);
    t.nHeight = int(dwHeight);
    t.nFrames = int(dwFrames);
    // Positive: milliseconds; negative: units of 10 microseconds; zero: ten a second.
    t.nFrameMs = nRate > 0 ? nRate : nRate < 0 ? int(-int64_t(nRate) / 100) : 100;
    // Division can round a short negative rate down to nothing: -6667 gives 66 ms, but -50 gives
    // 0, which becomes 1.
    if (t.nFrameMs < 1)
        t.nFrameMs = 1;
    return true;
}

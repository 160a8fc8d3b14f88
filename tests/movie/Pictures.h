/* 8-bit BMP files for the picture suites: the ones ImageMagick wrote when the tests started,
 * those turned to store their rows top-down, and small ones made by hand. */
#ifndef VQ_PICTURES_H
#define VQ_PICTURES_H

#include <windows.h>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string PicturePath(const std::string& name) { return std::string(VQ_PICTURE_DIR) + "/" + name; }

inline std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t Get32(const std::vector<BYTE>& b, size_t n)
{
    return b[n] | b[n + 1] << 8 | b[n + 2] << 16 | static_cast<uint32_t>(b[n + 3]) << 24;
}
inline void Put32(std::vector<BYTE>& b, size_t n, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[n + i] = static_cast<BYTE>(v >> (8 * i));
}

/* The same picture with its rows stored top-down (a negative height). Uncompressed rows are
 * reversed; compressed ones are cut at their end-of-line marks and reversed. */
inline std::vector<BYTE> TopDown(const std::vector<BYTE>& bmp)
{
    const uint32_t nOffset = Get32(bmp, 10), nWidth = Get32(bmp, 18), nHeight = Get32(bmp, 22);
    std::vector<BYTE> out(bmp.begin(), bmp.begin() + nOffset);
    Put32(out, 22, static_cast<uint32_t>(-static_cast<int32_t>(nHeight)));
    std::vector<std::vector<BYTE>> rows;
    if (Get32(bmp, 30) == 0) {
        const size_t nStride = (nWidth + 3) & ~3u;
        for (uint32_t r = 0; r < nHeight; r++)
            rows.emplace_back(bmp.begin() + nOffset + r * nStride,
                              bmp.begin() + nOffset + (r + 1) * nStride);
    } else {
        std::vector<BYTE> row;
        for (size_t n = nOffset; n + 1 < bmp.size();) {
            const BYTE a = bmp[n], b = bmp[n + 1];
            if (a == 0 && b == 1)
                break;
            if (a == 0 && b == 0) {
                rows.push_back(row);
                row.clear();
                n += 2;
                continue;
            }
            const size_t nLength = a ? 2 : b == 2 ? 4 : 2 + b + (b & 1);
            row.insert(row.end(), bmp.begin() + n, bmp.begin() + n + nLength);
            n += nLength;
        }
        if (!row.empty())
            rows.push_back(row);
        for (std::vector<BYTE>& r : rows)
            r.insert(r.end(), {0, 0});
    }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        out.insert(out.end(), it->begin(), it->end());
    if (Get32(bmp, 30) != 0)
        out.insert(out.end(), {0, 1});
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    return out;
}

/* A file by hand: the info header, nColours palette entries (colour i is (i, 2i, 3i)), then
 * the pixel bytes as given. */
inline std::vector<BYTE> MakeBmp(int32_t nWidth, int32_t nHeight, uint32_t nCompression,
                                 uint32_t nColours, const std::vector<BYTE>& pixels)
{
    std::vector<BYTE> b(54 + 4 * nColours, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, static_cast<uint32_t>(b.size()));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(nWidth));
    Put32(b, 22, static_cast<uint32_t>(nHeight));
    b[26] = 1;
    b[28] = 8;
    Put32(b, 30, nCompression);
    Put32(b, 46, nColours);
    for (uint32_t i = 0; i < nColours; i++) {
        b[54 + 4 * i + 0] = static_cast<BYTE>(3 * i);
        b[54 + 4 * i + 1] = static_cast<BYTE>(2 * i);
        b[54 + 4 * i + 2] = static_cast<BYTE>(i);
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

#endif

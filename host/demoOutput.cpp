// Captures, contact sheet and video of the game scene.
#include "demoOutput.h"
#include "demoPlatform.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace {

// Turns RGB captures of three bytes a pixel into hashes, PNG files, one contact sheet and a video.
// Add shrinks each capture into memory, and Write later lays the thumbnails out and saves them
// through WritePng. MakeVideo works from PNG files already in the folder, so those must be written
// first. A cell is 336 x 175 pixels.
constexpr int kCellWidth = 1344 / 4, kCellHeight = 700 / 4, kColumns = 6, kGap = 6;

bool Masked(std::span<const MaskRect> atMasks, int x, int y)
{
    for (const MaskRect& r : atMasks)
        if (x >= r.nLeft && x < r.nRight && y >= r.nTop && y < r.nBottom)
            return true;
    return false;
}

} // namespace

// Masked pixels are still mixed in, as three zeros, so changed text under a mask leaves the hash
// alone. The size itself is not hashed.
std::string MaskedHash(std::span<const BYTE> abRgb, int nWidth, int nHeight,
                       std::span<const MaskRect> atMasks)
{
    uint64_t qwHash = 14695981039346656037ULL;
    auto mix = [&](BYTE b) {
        qwHash ^= b;
        qwHash *= 1099511628211ULL;
    };
    for (int y = 0; y < nHeight; y++)
        for (int x = 0; x < nWidth; x++) {
            bool bMasked = Masked(atMasks, x, y);
            for (int k = 0; k < 3; k++)
                mix(bMasked ? 0 : abRgb[(size_t(y) * nWidth + x) * 3 + k]);
        }
    char sz[17];
    // Printed in two halves, because unsigned long has 32 bits on Windows and may have 64
    // elsewhere.
    snprintf(sz, sizeof sz, "%08lx%08lx", static_cast<unsigned long>(qwHash >> 32),
             static_cast<unsigned long>(qwHash & 0xFFFFFFFFu));
    return sz;
}

bool WritePng(const std::string& strPath, std::span<const BYTE> abRgb, int nWidth, int nHeight)
{
    return stbi_write_png(strPath.c_str(), nWidth, nHeight, 3, abRgb.data(), nWidth * 3) != 0;
}

// Up to three leftover columns or rows at the right and bottom are dropped; a capture too large
// for a cell is cropped.
void ContactSheet::Add(std::span<const BYTE> abRgb, int nWidth, int nHeight)
{
    // A box filter of 4 x 4 pixels: small enough to read, smooth enough to see the scene.
    Thumb t{std::min(nWidth / 4, kCellWidth), std::min(nHeight / 4, kCellHeight), {}};
    t.ab.resize(size_t(t.nWidth) * t.nHeight * 3);
    for (int y = 0; y < t.nHeight; y++)
        for (int x = 0; x < t.nWidth; x++)
            for (int k = 0; k < 3; k++) {
                int nSum = 0;
                for (int dy = 0; dy < 4; dy++)
                    for (int dx = 0; dx < 4; dx++)
                        nSum += abRgb[((size_t(y) * 4 + dy) * nWidth + x * 4 + dx) * 3 + k];
                t.ab[(size_t(y) * t.nWidth + x) * 3 + k] = BYTE(nSum / 16);
            }
    m_aThumbs.push_back(std::move(t));
}

bool ContactSheet::Write(const std::string& strPath) const
{
    // Without this, nColumns would be 0 and the row count would divide by it.
    if (m_aThumbs.empty())
        return false;
    const int nColumns = std::min(kColumns, int(m_aThumbs.size()));
    // Rounds up: 13 thumbnails in 6 columns need (13 + 5) / 6 = 3 rows.
    const int nRows = (int(m_aThumbs.size()) + nColumns - 1) / nColumns;
    const int nWidth = kGap + nColumns * (kCellWidth + kGap);
    const int nHeight = kGap + nRows * (kCellHeight + kGap);
    std::vector<BYTE> ab(size_t(nWidth) * nHeight * 3, 32);
    for (size_t i = 0; i < m_aThumbs.size(); i++) {
        const Thumb& t = m_aThumbs[i];
        // Centred in its cell, so that thumbnails of the smaller modes line up.
        int nX0 = kGap + int(i % nColumns) * (kCellWidth + kGap) + (kCellWidth - t.nWidth) / 2;
        // With six columns, a 200 x 150 thumbnail at index 7 lands at x = 6 + 342 + 68 = 416, y =
        // 6 + 181 + 12 = 199.
        int nY0 = kGap + int(i / nColumns) * (kCellHeight + kGap) + (kCellHeight - t.nHeight) / 2;
        for (int y = 0; y < t.nHeight; y++)
            std::copy_n(&t.ab[size_t(y) * t.nWidth * 3], t.nWidth * 3,
                        &ab[(size_t(nY0 + y) * nWidth + nX0) * 3]);
    }
    return WritePng(strPath, ab, nWidth, nHeight);
}

// ffmpeg expands the pattern itself and takes the files in name order, so frame numbers need
// leading zeros to stay in sequence.
bool MakeVideo(const std::string& strDir, const std::string& strVideo, int nWidth, int nHeight,
               int nFps, std::string& strNote)
{
    // A trial run tells a missing ffmpeg from one that fails on the captures.
    if (DemoRunProgram({"ffmpeg", "-version"}) != 0) {
        strNote = "no video: no ffmpeg to start from here (the captures are in " + strDir + ")";
        return false;
    }
    // Captures of another display mode are scaled into the first one's size.
    char szFilter[200];
    // The yuv420p format halves the colour planes both ways, so the size is rounded down to even:
    // 701 becomes 700.
    snprintf(szFilter, sizeof szFilter,
             "scale=%d:%d:force_original_aspect_ratio=decrease,pad=%d:%d:(ow-iw)/2:(oh-ih)/2,"
             "format=yuv420p",
             nWidth & ~1, nHeight & ~1, nWidth & ~1, nHeight & ~1);
    // No shell: the folder's name reaches ffmpeg as it is, whatever characters it holds.
    if (DemoRunProgram({"ffmpeg", "-y", "-loglevel", "error", "-framerate", std::to_string(nFps),
                        "-pattern_type", "glob", "-i", strDir + "/frame-*.png", "-vf", szFilter,
                        strVideo}) != 0) {
        strNote = "no video: ffmpeg failed on the captures in " + strDir;
        return false;
    }
    return true;
}

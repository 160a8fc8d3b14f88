// What the game scene leaves behind: PNG captures, hashes of them with the text masked, a
// contact sheet of the whole run, and a video made from the captures.
#pragma once

#include <windows.h>
#include <span>
#include <string>
#include <vector>

// A rectangle of a capture, right and bottom exclusive.
struct MaskRect {
    int nLeft, nTop, nRight, nBottom;
};

// 64-bit FNV-1a of the RGB pixels with every masked rectangle counted as black, as 16 hex digits.
std::string MaskedHash(std::span<const BYTE> abRgb, int nWidth, int nHeight,
                       std::span<const MaskRect> atMasks);
bool WritePng(const std::string& strPath, std::span<const BYTE> abRgb, int nWidth, int nHeight);

// Thumbnails at a quarter of the size, in cells of the largest mode's quarter, a row of six.
class ContactSheet {
public:
    void Add(std::span<const BYTE> abRgb, int nWidth, int nHeight);
    bool Write(const std::string& strPath) const;
    int Count() const { return int(m_aThumbs.size()); }

private:
    struct Thumb {
        int nWidth, nHeight;
        std::vector<BYTE> ab;
    };
    std::vector<Thumb> m_aThumbs;
};

// Runs ffmpeg over the captures DIR/frame-*.png into strVideo, every picture scaled into
// nWidth x nHeight. False with a reason in strNote when it could not.
bool MakeVideo(const std::string& strDir, const std::string& strVideo, int nWidth, int nHeight,
               int nFps, std::string& strNote);

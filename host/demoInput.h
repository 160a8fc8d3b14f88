// The game scene's input files, checked before the driver sees them: each check gives false
// and one reason (without the file's name) for a file the scene cannot use.
#pragma once

#include <windows.h>
#include <string>
#include <vector>

// The whole file; the reason names the system's error when it cannot be read.
bool ReadWholeFile(const std::string& strPath, std::vector<BYTE>& abData, std::string& strWhy);

// A banner must be an 8-bit BMP of exactly 468 x 60, uncompressed or RLE8, and whole.
bool CheckBanner(const std::vector<BYTE>& abData, std::string& strWhy);

struct MovieInfo {
    int nWidth, nHeight, nFrames;
    int nFrameMs;  // time of one frame
};
// A movie must carry the video format's signature, a picture no larger than nMaxWidth x
// nMaxHeight, at least one frame, and as many bytes as its frame table asks for.
bool CheckMovie(const std::vector<BYTE>& abData, int nMaxWidth, int nMaxHeight, MovieInfo& tInfo,
                std::string& strWhy);

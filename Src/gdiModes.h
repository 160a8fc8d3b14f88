/* The display modes: buffer size, the line logged when the buffer is made, and the sprite
 * clip span. The driver, the host and the tests all take the sizes from here. */
#ifndef VQ_GDIMODES_H
#define VQ_GDIMODES_H

#include <array>

struct DisplayModeInfo {
    int nWidth;
    int nHeight;
    int nSpriteClipLeft;
    int nSpriteClipRight;
    const char* pszLogLine;
};

inline constexpr std::array<DisplayModeInfo, 3> gaDisplayModes = {{
    {640, 480, 0, 640, "Opening GDI window at 640x480..."},
    {800, 600, 0, 800, "Opening GDI window at 800x600..."},
    {1344, 700, 0, 1344, "Opening GDI window at Halvar's resolution..."},
}};

/* 0 is 640 x 480, 3 is 1344 x 700, every other value 800 x 600. */
constexpr const DisplayModeInfo& DisplayModeFor(int nMode)
{
    return nMode == 0 ? gaDisplayModes[0] : nMode == 3 ? gaDisplayModes[2] : gaDisplayModes[1];
}

#endif

/* A platform palette for suites that need one of their own: 256 entries, all black. */
#ifndef VQ_BLACKPALETTE_H
#define VQ_BLACKPALETTE_H

#include <windows.h>

inline HPALETTE MakeBlackPalette()
{
    /* LOGPALETTE declares one entry; the other 255 follow it in the same block. */
    struct {
        WORD palVersion;
        WORD palNumEntries;
        PALETTEENTRY palPalEntry[256];
    } lp = {0x300, 256, {}};
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
}

#endif

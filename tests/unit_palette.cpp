/* The palette's state inside the driver after the window closed: the handle is gone, and the
 * entries given later are kept whole, flags included, for the movie code to match against. */
#include <windows.h>
#include <cstring>
#include <gtest/gtest.h>
#include "HostSide.h"
#include "gdiInternal.h"

namespace {

void __cdecl IgnoreBufferChange(BYTE*, int, int, int) {}

}  // namespace

TEST(PaletteState, EntriesAfterCloseAreKeptWithTheirFlags)
{
    IN_FRESH_PROCESS({
        DriverFunctions* pFuncs = gdiGetDriverFunctions();
        HostInfo info = {};
        HostCallbacks callbacks = {};
        callbacks.pfnBufferChanged = IgnoreBufferChange;
        pFuncs->gdiInit(&info, &callbacks);
        pFuncs->gdiOpenWindow(CreateTestWindow(640, 480), 0);
        pFuncs->gdiCloseWindow();
        EXPECT_EQ(nullptr, ghPalette);

        PALETTEENTRY aEntries[256];
        for (int i = 0; i < 256; i++)
            aEntries[i] = {(BYTE)i, (BYTE)(i * 3), (BYTE)(255 - i), (BYTE)(i & 7)};
        EXPECT_EQ(0, pFuncs->gdiSetPalette(aEntries));
        EXPECT_EQ(0, memcmp(gPaletteEntries, aEntries, sizeof aEntries));
        EXPECT_EQ(aEntries[77].peBlue, gRgbQuads[77].rgbBlue);
        pFuncs->gdiShutdown();
    });
}

/* The driver's state after the window closed: the bitmap, font and palette handles are
 * forgotten with their objects, so no later call can reach a deleted handle, and palette
 * entries given later are kept whole, flags included, for the movie code to match against. */
#include <windows.h>
#include <cstring>
#include <gtest/gtest.h>
#include "HostSide.h"
#include "gdiInternal.h"

namespace {

void __cdecl IgnoreBufferChange(BYTE*, int, int, int) {}

/* gdiInit and a 640 x 480 window; the records live as long as the process. */
DriverFunctions* OpenDriver()
{
    static HostInfo info;
    static HostCallbacks callbacks;
    callbacks.pfnBufferChanged = IgnoreBufferChange;
    DriverFunctions* pFuncs = gdiGetDriverFunctions();
    pFuncs->gdiInit(&info, &callbacks);
    pFuncs->gdiOpenWindow(CreateTestWindow(640, 480), 0);
    return pFuncs;
}

}  // namespace

TEST(ClosedWindow, CloseForgetsTheBitmapAndTheFont)
{
    IN_FRESH_PROCESS({
        DriverFunctions* pFuncs = OpenDriver();
        EXPECT_NE(nullptr, ghBitmap);
        EXPECT_NE(nullptr, ghFont);
        pFuncs->gdiCloseWindow();
        EXPECT_EQ(nullptr, ghBitmap);
        EXPECT_EQ(nullptr, ghFont);
        /* A second close has nothing left to delete. */
        EXPECT_EQ(1, pFuncs->gdiCloseWindow());
        EXPECT_EQ(1, pFuncs->gdiPresent());
        pFuncs->gdiShutdown();
    });
}

TEST(ClosedWindow, PaletteEntriesAfterCloseAreKeptWithTheirFlags)
{
    IN_FRESH_PROCESS({
        DriverFunctions* pFuncs = OpenDriver();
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

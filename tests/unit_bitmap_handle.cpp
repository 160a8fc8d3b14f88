/* The back buffer's handles inside the driver after the window closed: the bitmap and the
 * font are forgotten with the objects, so no later call can select a deleted handle. */
#include <windows.h>
#include <gtest/gtest.h>
#include "HostSide.h"
#include "gdiInternal.h"

namespace {

void __cdecl IgnoreBufferChange(BYTE*, int, int, int) {}

}  // namespace

TEST(BitmapState, CloseForgetsTheBitmapAndTheFont)
{
    IN_FRESH_PROCESS({
        DriverFunctions* pFuncs = gdiGetDriverFunctions();
        HostInfo info = {};
        HostCallbacks callbacks = {};
        callbacks.pfnBufferChanged = IgnoreBufferChange;
        pFuncs->gdiInit(&info, &callbacks);
        pFuncs->gdiOpenWindow(CreateTestWindow(640, 480), 0);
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

/* Presentation and text with no window and with no back buffer: a null window means the
 * screen, which takes the frame and reports success; before a window is opened, after it is
 * closed and with a window that is gone the calls still return as they do with one. */
#include "HostSide.h"

namespace {

class NoWindow : public DriverTest {};

TEST_F(NoWindow, PresentToTheScreenSucceedsInEveryMode)
{
    for (int nMode : {0, 1, 3}) {
        ASSERT_EQ(1, Table().gdiOpenWindow(nullptr, nMode));
        bOpen = true;
        int nWidth, nHeight;
        ModeSize(nMode, &nWidth, &nHeight);
        ASSERT_NE(nullptr, Buffer());
        FillBuffer(3);
        EXPECT_EQ(1, HostDrawText(4, 4, "frame %d", nMode));
        EXPECT_EQ(1, Table().gdiPresent());
        EXPECT_EQ(1, Table().gdiChangeDisplayMode(0, nMode == 3 ? 0 : 3));
        EXPECT_EQ(1, Table().gdiPresent());
        Close();
    }
}

/* Before the first window and after the last one the driver's handles are null or dead. */
TEST_F(NoWindow, PresentAndTextWithoutABackBufferReturnAsUsual)
{
    EXPECT_EQ(1, Table().gdiPresent());
    EXPECT_EQ(1, HostDrawText(0, 0, "before %s", "any window"));
    Open(0);
    EXPECT_EQ(1, Table().gdiPresent());
    Close();
    EXPECT_EQ(1, Table().gdiPresent());
    EXPECT_EQ(1, HostDrawText(0, 0, "after %s", "the window"));
}

/* A window that is gone gets no device context: presentation has nowhere to go and still
 * returns as usual, and the back buffer is the host's to draw into. */
TEST_F(NoWindow, PresentToAWindowThatIsGoneReturnsAsUsual)
{
    HWND hGone = CreateTestWindow(640, 480);
    ASSERT_NE(nullptr, hGone);
    DestroyTestWindow(hGone);
    ASSERT_EQ(1, Table().gdiOpenWindow(hGone, 0));
    bOpen = true;
    FillBuffer(5);
    EXPECT_EQ(1, HostDrawText(8, 8, "%s", "gone"));
    EXPECT_EQ(1, Table().gdiPresent());
    EXPECT_EQ(5, Buffer()[0]);
    Close();
}

}  // namespace

/* The pause lock: a pause set from another thread takes effect between scenes. A call that
 * the lock holds back for good fails its test within seconds (OtherThread::Join). */
#include "HostSide.h"
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

class Pause : public DriverTest {
protected:
    void TearDown() override
    {
        Table().gdiSetPause(0, 0, 0);
        DriverTest::TearDown();
    }
    /* Another thread clears the pause: the lock must be free for it. */
    static void UnpauseFromAnotherThread()
    {
        OtherThread other([] { Table().gdiSetPause(0, 0, 0); });
        other.Join("gdiSetPause(0) from another thread");
    }
};

TEST_F(Pause, PauseFromAnotherThreadWaitsForTheSceneToEnd)
{
    Open(1);
    ASSERT_EQ(1, Table().gdiBeginScene(0, 0, 0, 0));
    OtherThread pauser([] { Table().gdiSetPause(0, 0, 1); });
    /* The scene still holds the lock: the pause cannot be stored yet. */
    EXPECT_FALSE(pauser.Returned(100ms));
    EXPECT_EQ(1, Table().gdiEndScene());
    pauser.Join("gdiSetPause(1) after the scene ended");

    /* Paused: the scene is refused and nothing is cleared. */
    FillBuffer(0x42);
    EXPECT_EQ(0, Table().gdiBeginScene(1, 0, 0, 0));
    EXPECT_EQ(0x42, Buffer()[0]);
    EXPECT_EQ(0x42, Buffer()[Width() * Height() - 1]);

    Table().gdiSetPause(0, 0, 0);
    EXPECT_EQ(1, Table().gdiBeginScene(1, 0, 0, 0));
    EXPECT_EQ(0, Buffer()[0]);
    EXPECT_EQ(1, Table().gdiEndScene());
}

/* A refused scene leaves the lock free: another thread takes it at once. */
TEST_F(Pause, RefusedSceneLeavesTheLockFree)
{
    Open(0);
    Table().gdiSetPause(0, 0, 5);  /* any nonzero value pauses */
    EXPECT_EQ(0, Table().gdiBeginScene(0, 0, 0, 0));
    UnpauseFromAnotherThread();
    EXPECT_EQ(1, Table().gdiBeginScene(0, 0, 0, 0));
    EXPECT_EQ(1, Table().gdiEndScene());
}

/* The lock is re-entrant: the scene's own thread can pause and nest scenes. */
TEST_F(Pause, SceneThreadReentersTheLock)
{
    Open(0);
    ASSERT_EQ(1, Table().gdiBeginScene(0, 0, 0, 0));
    ASSERT_EQ(1, Table().gdiBeginScene(0, 0, 0, 0));
    Table().gdiSetPause(0, 0, 1);
    EXPECT_EQ(1, Table().gdiEndScene());
    EXPECT_EQ(1, Table().gdiEndScene());
    EXPECT_EQ(0, Table().gdiBeginScene(0, 0, 0, 0));
    /* Both scenes ended: another thread can take the lock. */
    UnpauseFromAnotherThread();
}

/* A scene that began before the pause was stored runs to its end and draws. */
TEST_F(Pause, SceneInProgressFinishesItsDrawing)
{
    Open(0);
    FillBuffer(9);
    ASSERT_EQ(1, Table().gdiBeginScene(1, 0, 0, 0));
    OtherThread pauser([] { Table().gdiSetPause(0, 0, 1); });
    std::this_thread::sleep_for(20ms);
    Table().gdiClearScreen(0);
    EXPECT_EQ(0, Buffer()[Width() * Height() - 1]);
    Table().gdiEndScene();
    pauser.Join("gdiSetPause(1) after the scene ended");
    EXPECT_EQ(0, Table().gdiBeginScene(0, 0, 0, 0));
}

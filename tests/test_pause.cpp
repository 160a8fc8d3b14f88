/* The pause lock: a pause set from another thread takes effect between scenes. */
#include "HostSide.h"
#include <atomic>
#include <chrono>
#include <thread>

class Pause : public DriverTest {
protected:
    void TearDown() override
    {
        Table().gdiSetPause(0, 0, 0);
        DriverTest::TearDown();
    }
};

/* Waits (bounded) until the flag is set; the bound only guards against a hang. */
static bool WaitFor(const std::atomic<bool>& flag, int nMilliseconds)
{
    for (int i = 0; i < nMilliseconds && !flag; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

TEST_F(Pause, PauseFromAnotherThreadWaitsForTheSceneToEnd)
{
    Open(1);
    ASSERT_EQ(1, Table().gdiBeginScene(0, 0, 0, 0));
    std::atomic<bool> bStarted(false), bReturned(false);
    std::thread pauser([&] {
        bStarted = true;
        Table().gdiSetPause(0, 0, 1);
        bReturned = true;
    });
    ASSERT_TRUE(WaitFor(bStarted, 5000));
    /* The scene still holds the lock: the pause cannot be stored yet. */
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(bReturned);
    EXPECT_EQ(1, Table().gdiEndScene());
    pauser.join();
    EXPECT_TRUE(bReturned);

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
    std::atomic<bool> bReturned(false);
    std::thread other([&] {
        Table().gdiSetPause(0, 0, 0);
        bReturned = true;
    });
    EXPECT_TRUE(WaitFor(bReturned, 10000));
    other.join();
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
    std::atomic<bool> bReturned(false);
    std::thread other([&] {
        Table().gdiSetPause(0, 0, 0);
        bReturned = true;
    });
    EXPECT_TRUE(WaitFor(bReturned, 10000));
    other.join();
}

/* A scene that began before the pause was stored runs to its end and draws. */
TEST_F(Pause, SceneInProgressFinishesItsDrawing)
{
    Open(0);
    FillBuffer(9);
    ASSERT_EQ(1, Table().gdiBeginScene(1, 0, 0, 0));
    std::thread pauser([] { Table().gdiSetPause(0, 0, 1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Table().gdiClearScreen(0);
    EXPECT_EQ(0, Buffer()[Width() * Height() - 1]);
    Table().gdiEndScene();
    pauser.join();
    EXPECT_EQ(0, Table().gdiBeginScene(0, 0, 0, 0));
}

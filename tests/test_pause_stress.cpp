/* The pause lock under load: one thread runs thousands of frames while two others toggle the
 * pause at random. Every frame is either drawn whole or skipped whole, and a pause stored
 * while a scene runs waits for that scene to end. A watchdog ends the program with a message
 * if the frames stop moving, so a lost lock shows within seconds. */
#include "enginePixels.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

namespace {

const int kFramesToDraw = 2000;
const int kStallSeconds = 10;

/* Ends the program when the frame counter stops moving for kStallSeconds. Only frames count:
 * a pauser stuck on a lock the frame thread never gives back stops the frames at the join. */
class Watchdog {
public:
    Watchdog(const std::atomic<long>& progress, const char* pszLabel)
        : nProgress(progress), pszWhat(pszLabel), tThread([this] { Run(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mWake);
            bDone = true;
        }
        cvWake.notify_all();
        tThread.join();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mWake);
        long nLast = nProgress.load();
        auto tLast = std::chrono::steady_clock::now();
        while (!bDone) {
            cvWake.wait_for(lock, std::chrono::milliseconds(200));
            long nNow = nProgress.load();
            auto tNow = std::chrono::steady_clock::now();
            if (nNow != nLast) {
                nLast = nNow;
                tLast = tNow;
            } else if (!bDone && tNow - tLast > std::chrono::seconds(kStallSeconds)) {
                fprintf(stderr, "pause stress: no progress for %d s (%s, at %ld): a thread is "
                        "stuck on the pause lock\n", kStallSeconds, pszWhat, nNow);
                fflush(stderr);
                std::_Exit(3);
            }
        }
    }
    const std::atomic<long>& nProgress;
    const char* pszWhat;
    std::mutex mWake;
    std::condition_variable cvWake;
    bool bDone = false;
    std::thread tThread;
};

/* What the frame thread found; compared at the end on the test's own thread. */
struct FrameReport {
    long nDrawn = 0;
    long nSkipped = 0;
    long nTornFrames = 0;       /* a drawn frame whose buffer was not all its own number */
    long nTouchedSkips = 0;     /* a skipped frame that changed the buffer */
    long nWrongResults = 0;     /* checked mode: a begin scene that disagreed with the flag */
    long nFirstBadFrame = -1;
};

class PauseStress : public ModeZeroTest {
protected:
    void TearDown() override
    {
        Table().gdiSetPause(0, 0, 0);
        DriverTest::TearDown();
    }

    /* The fill area of one frame: the fills stop one short of the last column and row. */
    bool AreaIs(BYTE bValue) const
    {
        const BYTE* pb = Buffer();
        std::vector<BYTE> row((size_t)W - 1, bValue);
        for (int y = 0; y < H - 1; y++)
            if (memcmp(pb + (size_t)y * W, row.data(), row.size()) != 0)
                return false;
        return true;
    }

    /* Draws one frame in four bands so that a pause has time to arrive mid-scene. */
    void DrawFrame(BYTE bColor)
    {
        for (int nBand = 0; nBand < 4; nBand++) {
            RECT rc = {0, nBand * H / 4, W, (nBand + 1) * H / 4};
            Table().gdiFillRect(&rc, bColor);
            if (nBand == 1)
                std::this_thread::yield();
        }
    }

    /* bChecked: the pausers and the frame thread's begin scene are serialised by a lock of
     * the host's, so each begin scene must agree exactly with the last flag stored. Without
     * it the flag's unlocked read races the stores, as in a real game. */
    FrameReport Run(bool bChecked);

};

FrameReport PauseStress::Run(bool bChecked)
{
    FrameReport report;
    /* Scene state as a sequence: 2k + 1 while scene k runs, 2k + 2 once it is over. Set odd
     * after begin scene returned 1 and even before end scene, so both lie inside the lock. */
    std::atomic<long> nSceneSeq(0);
    std::atomic<long> nProgress(0);
    std::atomic<bool> bStop(false);
    std::atomic<long> nEarlyPauses(0), nPausesInScene(0);
    std::mutex mHost;            /* checked mode only */
    int nStoredFlag = 0;         /* under mHost */

    auto pauser = [&](unsigned uSeed) {
        std::mt19937 rng(uSeed);
        while (!bStop) {
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 400));
            int nFlag = (int)(rng() % 3 == 0);
            std::unique_lock<std::mutex> lock(mHost, std::defer_lock);
            if (bChecked)
                lock.lock();
            long nBefore = nSceneSeq.load();
            Table().gdiSetPause(0, 0, nFlag);
            long nAfter = nSceneSeq.load();
            if (bChecked)
                nStoredFlag = nFlag;
            /* Begun during a scene: it may return only once that scene has ended. */
            if (nBefore & 1) {
                nPausesInScene++;
                if (nAfter == nBefore)
                    nEarlyPauses++;
            }
        }
    };

    {
        Watchdog dog(nProgress, bChecked ? "checked frames" : "free-running frames");
        std::thread p1(pauser, 17u), p2(pauser, 4242u);
        BYTE bLast = 0;
        memset(Buffer(), 0, (size_t)W * H);
        for (long nFrame = 0; report.nDrawn < kFramesToDraw; nFrame++) {
            BYTE bColor = (BYTE)(1 + nFrame % 251);
            int nBegun;
            if (bChecked) {
                std::lock_guard<std::mutex> lock(mHost);
                nBegun = Table().gdiBeginScene(1, 0, 0, 0);
                if (nBegun != (nStoredFlag ? 0 : 1))
                    report.nWrongResults++;
            } else {
                nBegun = Table().gdiBeginScene(1, 0, 0, 0);
            }
            if (nBegun) {
                nSceneSeq.store(2 * report.nDrawn + 1);
                DrawFrame(bColor);
                if (!AreaIs(bColor)) {
                    report.nTornFrames++;
                    if (report.nFirstBadFrame < 0)
                        report.nFirstBadFrame = nFrame;
                }
                nSceneSeq.store(2 * report.nDrawn + 2);
                Table().gdiEndScene();
                bLast = bColor;
                report.nDrawn++;
            } else {
                /* Refused: nothing was cleared or drawn, the last frame still stands. */
                if (!AreaIs(bLast)) {
                    report.nTouchedSkips++;
                    if (report.nFirstBadFrame < 0)
                        report.nFirstBadFrame = nFrame;
                }
                report.nSkipped++;
                std::this_thread::yield();
            }
            Table().gdiPresent();
            nProgress++;
        }
        bStop = true;
        p1.join();
        p2.join();
    }
    /* Only meaningful when pauses did land in scenes; the scenes are long enough that they do. */
    EXPECT_GT(nPausesInScene.load(), 0);
    EXPECT_EQ(0, nEarlyPauses.load()) << "of " << nPausesInScene.load()
                                      << " pauses stored during a scene";
    return report;
}

void ExpectClean(const FrameReport& r)
{
    EXPECT_EQ(kFramesToDraw, r.nDrawn);
    EXPECT_GT(r.nSkipped, 0) << "the pausers never caught a frame";
    EXPECT_EQ(0, r.nTornFrames) << "first at frame " << r.nFirstBadFrame;
    EXPECT_EQ(0, r.nTouchedSkips) << "first at frame " << r.nFirstBadFrame;
    EXPECT_EQ(0, r.nWrongResults);
}

}  // namespace

/* The flag read without the lock races the pausers' stores, as in the game. */
TEST_F(PauseStress, FramesAreDrawnWholeOrSkippedWhilePausersToggle)
{
    ExpectClean(Run(false));
}

/* With the pausers' stores and begin scene ordered by the host, every begin scene follows the
 * last flag stored: a pause takes effect at the next frame, never inside the current one. */
TEST_F(PauseStress, EveryBeginSceneFollowsTheLastFlagStored)
{
    ExpectClean(Run(true));
}

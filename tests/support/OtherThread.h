#ifndef VQ_OTHERTHREAD_H
#define VQ_OTHERTHREAD_H

#include <chrono>
#include <functional>
#include <future>
#include <thread>

/* A call made on a thread of its own, for what the driver's lock must hold back or let
 * through. Waits are bounded: a call that stays stuck on the lock fails the test with a
 * message and ends the suite at once, since neither the thread nor the lock can be undone. */
class OtherThread {
public:
    explicit OtherThread(std::function<void()> fn);
    ~OtherThread();
    /* Whether the call has returned, waiting up to tWait for it. */
    bool Returned(std::chrono::milliseconds tWait = std::chrono::milliseconds(0));
    /* Waits for the call to return (a few seconds at most) and joins the thread. */
    void Join(const char* pszWhat);

private:
    std::promise<void> m_done;
    std::future<void> m_returned;
    std::thread m_thread;
};

#endif

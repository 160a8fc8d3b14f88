/*
 * Runs a function on a second thread and lets the creator poll or wait for its end through a
 * promise and its future, ending the whole process when the wait runs out.
 */
#include "OtherThread.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

// m_thread is declared last, so the promise and the future exist before fn can run.
OtherThread::OtherThread(std::function<void()> fn)
    : m_returned(m_done.get_future()), m_thread([this, fn] {
          fn();
          m_done.set_value();
      })
{
}

OtherThread::~OtherThread()
{
    if (m_thread.joinable())
        Join("the other thread's call");
}

bool OtherThread::Returned(std::chrono::milliseconds tWait)
{
    return m_returned.wait_for(tWait) == std::future_status::ready;
}

void OtherThread::Join(const char* pszWhat)
{
    if (!Returned(std::chrono::seconds(5))) {
        ADD_FAILURE() << pszWhat << " did not return within 5 seconds: the driver's lock is "
                      << "still held (deadlock); ending the suite";
        fflush(stdout);
        // _Exit runs no destructors, so nothing tries to join the stuck thread again.
        std::_Exit(3);
    }
    m_thread.join();
}

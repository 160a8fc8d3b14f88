// Critical sections, debugger output, time, and the layer's way of refusing for good.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <new>
#include "nativeObjects.h"

namespace {

// Critical sections are re-entrant for their owner.
std::recursive_mutex* LockOf(CRITICAL_SECTION* pcs, const char* pszCall)
{
    if (!pcs || !pcs->pLock)
        NativeUnsupported(pszCall, "an uninitialised critical section");
    return static_cast<std::recursive_mutex*>(pcs->pLock);
}

}  // namespace

void WINAPI InitializeCriticalSection(CRITICAL_SECTION* pcs)
{
    pcs->pLock = new (std::nothrow) std::recursive_mutex;
    if (!pcs->pLock)
        NativeUnsupported("InitializeCriticalSection", "running out of memory");
}

void WINAPI DeleteCriticalSection(CRITICAL_SECTION* pcs)
{
    delete static_cast<std::recursive_mutex*>(pcs->pLock);
    pcs->pLock = nullptr;
}

void WINAPI EnterCriticalSection(CRITICAL_SECTION* pcs)
{
    LockOf(pcs, "EnterCriticalSection")->lock();
}

void WINAPI LeaveCriticalSection(CRITICAL_SECTION* pcs)
{
    LockOf(pcs, "LeaveCriticalSection")->unlock();
}

// There is no debugger here to listen; standard error has the same line already.
void WINAPI OutputDebugStringA(LPCSTR pszText)
{
}

void WINAPI Sleep(DWORD dwMilliseconds)
{
    timespec ts = {time_t(dwMilliseconds / 1000), long(dwMilliseconds % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

DWORD WINAPI GetTickCount(void)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return DWORD(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

// The pseudo handle Windows gives: it names the calling process wherever a process is asked for.
HANDLE WINAPI GetCurrentProcess(void)
{
    return reinterpret_cast<HANDLE>(intptr_t(-1));
}

void NativeUnsupported(const char* pszCall, const char* pszWhat)
{
    fprintf(stderr, "native layer: %s does not support %s\n", pszCall, pszWhat);
    abort();
}

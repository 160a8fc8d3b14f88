/* Critical sections, debugger output and time for the native layer. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include "nativeInternal.h"

/* Critical sections are re-entrant for their owner, so the lock is a recursive mutex. */
void WINAPI InitializeCriticalSection(CRITICAL_SECTION* pcs)
{
    pthread_mutexattr_t attr;
    pthread_mutex_t* pMutex = malloc(sizeof *pMutex);
    if (!pMutex) {
        fprintf(stderr, "InitializeCriticalSection: out of memory\n");
        abort();
    }
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(pMutex, &attr);
    pthread_mutexattr_destroy(&attr);
    pcs->pLock = pMutex;
}

void WINAPI DeleteCriticalSection(CRITICAL_SECTION* pcs)
{
    pthread_mutex_t* pMutex = pcs->pLock;
    if (pMutex) {
        pthread_mutex_destroy(pMutex);
        free(pMutex);
    }
    pcs->pLock = NULL;
}

void WINAPI EnterCriticalSection(CRITICAL_SECTION* pcs)
{
    if (!pcs->pLock)
        NativeUnsupported("EnterCriticalSection", "an uninitialised critical section");
    pthread_mutex_lock(pcs->pLock);
}

void WINAPI LeaveCriticalSection(CRITICAL_SECTION* pcs)
{
    if (!pcs->pLock)
        NativeUnsupported("LeaveCriticalSection", "an uninitialised critical section");
    pthread_mutex_unlock(pcs->pLock);
}

/* No debugger listens here: standard error has the same line already. */
/* There is no debugger here to listen. */
void WINAPI OutputDebugStringA(LPCSTR pszText)
{
    (void)pszText;
}

void WINAPI Sleep(DWORD dwMilliseconds)
{
    struct timespec ts = { dwMilliseconds / 1000, (long)(dwMilliseconds % 1000) * 1000000L };
    nanosleep(&ts, NULL);
}

DWORD WINAPI GetTickCount(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (DWORD)(ts.tv_sec * 1000u + ts.tv_nsec / 1000000);
}

void NativeUnsupported(const char* pszCall, const char* pszWhat)
{
    fprintf(stderr, "native layer: %s does not support %s\n", pszCall, pszWhat);
    abort();
}

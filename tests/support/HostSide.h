/* What the host-side suites share: the driver reached through its exports, a recording
 * host, test windows read back as colours, and the driver's way of dying. */
#ifndef VQ_HOSTSIDE_H
#define VQ_HOSTSIDE_H

#include <windows.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "VqGdi.h"

struct DriverExports {
    DriverFunctions* pFuncs;
    PFNGETPALETTE pfnGetPalette;
    PFNGETBACKBUFFER pfnGetBackBuffer;
    PFNGETHOSTCALLBACKS pfnGetHostCallbacks;
};

/* Loads the driver once (LoadLibrary and ordinals on Windows). */
const DriverExports& Driver();
inline DriverFunctions& Table() { return *Driver().pFuncs; }

/* Slot 50 with the host's own arguments, passed on as a variadic host routine passes them. */
int HostDrawText(int nX, int nY, const char* pszFormat, ...);

/* Blocks given out by Tuk and not yet given back. */
int TukLiveBlocks();

/* The utility library's four operations, as the driver imports them. */
struct TukExports {
    void* (__cdecl *pfnAlloc)(unsigned nSize, const char* pszFile, int nLine, int nZero);
    void (__cdecl *pfnFree)(void* pBlock, const char* pszFile, int nLine, int nZero);
    void (__cdecl *pfnLog)(const char* pszLine);
    void (__cdecl *pfnAssertFail)(const char* pszExpr, const char* pszFile, int nLine);
};
const TukExports& Tuk();

/* One call of pfnBufferChanged. */
struct BufferChange {
    BYTE* pbBuffer;
    int nWidth;
    int nHeight;
    int nZero;
    bool operator==(const BufferChange& o) const {
        return pbBuffer == o.pbBuffer && nWidth == o.nWidth && nHeight == o.nHeight &&
               nZero == o.nZero;
    }
};
void PrintTo(const BufferChange& c, std::ostream* os);

/* The host's records, with pfnBufferChanged recording into gBufferChanges. */
extern HostInfo gTestHostInfo;
extern HostCallbacks gTestHostCallbacks;
extern std::vector<BufferChange> gBufferChanges;

/* A window whose client area is nWidth x nHeight; null where windows cannot be made. */
HWND CreateTestWindow(int nWidth, int nHeight);
void DestroyTestWindow(HWND hWnd);
/* The window's pixel as 0x00RRGGBB. */
DWORD WindowPixelRgb(HWND hWnd, int nX, int nY);

void SetEnvVar(const char* pszName, const char* pszValue);
std::string TempPath(const char* pszName);
std::string ReadFileText(const std::string& path);

/* How the driver ends after a failed assertion: exit(-1). */
bool ExitedWithMinusOne(int nStatus);
/* The line TukAssertFail writes, as a death-test pattern that matches that text exactly. */
std::string AssertionReport(const char* pszExpr, const char* pszFile, int nLine);

/* A call that must fail one of the driver's assertions, and the report it must give. */
struct AssertionCase {
    const char* pszName;
    std::function<void()> call;
    const char* pszExpr;
    const char* pszFile;
    int nLine;
};
/* Runs the call in a child process: it reports exactly the case's expression, file and line,
 * then the process exits with -1. */
void ExpectAssertion(const AssertionCase& c);
inline void ExpectAssertions(std::initializer_list<AssertionCase> cases)
{
    for (const AssertionCase& c : cases)
        ExpectAssertion(c);
}
/* A rectangle operation refuses a rectangle reversed in its columns, in its rows, and in both
 * (the columns are checked first). nLine is the line of the columns' check; the rows' is the
 * next one. */
void ExpectReversedRectsAssert(const char* pszSlot, const std::function<void(RECT*)>& draw,
                               const char* pszFile, int nLine);

/* Starts the driver for a host whose records are all zero; they last as long as the process. */
int InitWithZeroRecords();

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

/* Runs the statements in a freshly started process (a driver just loaded) and passes when
 * none of their expectations failed there. */
#define IN_FRESH_PROCESS(...) \
    EXPECT_EXIT(RunAndExit([&] { __VA_ARGS__; }), ::testing::ExitedWithCode(0), "")
template <class F> void RunAndExit(F f)
{
    f();
    exit(::testing::Test::HasFailure() ? 1 : 0);
}

/* Width and height of a DisplayMode. */
void ModeSize(int nMode, int* pnWidth, int* pnHeight);

/* Starts the driver and opens a window in a mode; undoes it all at the end. */
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Open(int nMode);
    void Close();
    BYTE* Buffer() const;
    int Width() const;
    int Height() const;
    void FillBuffer(BYTE bValue);
    HWND hWnd = nullptr;
    bool bOpen = false;
};

#endif

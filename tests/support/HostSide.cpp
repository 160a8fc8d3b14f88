/*
 * Gives the suites a host to run the driver with: records it can be started on, a callback that
 * logs buffer changes, and a fixture that starts and stops it around each test. SetUp initialises
 * the driver, Open attaches the window, and TearDown undoes both in reverse. The buffer and size
 * helpers ask the driver afresh on each call.
 */
#include "HostSide.h"
#include "gdiModes.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

HostInfo gTestHostInfo;
HostCallbacks gTestHostCallbacks;
std::vector<BufferChange> gBufferChanges;

static void __cdecl RecordBufferChanged(BYTE* pbBuffer, int nWidth, int nHeight, int nZero)
{
    gBufferChanges.push_back({pbBuffer, nWidth, nHeight, nZero});
}

void PrintTo(const BufferChange& c, std::ostream* os)
{
    *os << "(" << static_cast<const void*>(c.pbBuffer) << ", " << c.nWidth << ", " << c.nHeight
        << ", " << c.nZero << ")";
}

int HostDrawText(int nX, int nY, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int nResult = Table().gdiDrawText(nX, nY, pszFormat, args);
    va_end(args);
    return nResult;
}

int InitWithZeroRecords()
{
    // Static, because the records must outlive this call; they are cleared each time, as an
    // earlier start may have left values in them.
    static HostInfo tInfo;
    static HostCallbacks tCallbacks;
    tInfo = {};
    tCallbacks = {};
    return Table().gdiInit(&tInfo, &tCallbacks);
}

std::string ReadFileText(const std::string& path)
{
    // Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

void ModeSize(int nMode, int* pnWidth, int* pnHeight)
{
    const DisplayModeInfo& tMode = DisplayModeFor(nMode);
    *pnWidth = tMode.nWidth;
    *pnHeight = tMode.nHeight;
}

void DriverTest::SetUp()
{
    gTestHostInfo = HostInfo();
    gTestHostCallbacks = HostCallbacks();
    gTestHostCallbacks.pfnBufferChanged = RecordBufferChanged;
    // Cleared before gdiInit, so changes reported during the start are kept.
    gBufferChanges.clear();
    ASSERT_EQ(1, Table().gdiInit(&gTestHostInfo, &gTestHostCallbacks));
}

void DriverTest::TearDown()
{
    Close();
    Table().gdiShutdown();
}

void DriverTest::Open(int nMode)
{
    int nWidth, nHeight;
    ModeSize(nMode, &nWidth, &nHeight);
    /* One window for the whole program: making and destroying real windows is slow. */
    static HWND hShared = CreateTestWindow(1344, 700);
    hWnd = hShared;
    // On failure this leaves bOpen false, so Close will not close a window that never opened.
    ASSERT_EQ(1, Table().gdiOpenWindow(hWnd, nMode));
    bOpen = true;
}

void DriverTest::Close()
{
    if (bOpen)
        Table().gdiCloseWindow();
    bOpen = false;
}

BYTE* DriverTest::Buffer() const
{
    BYTE* pb = nullptr;
    int nHeight = 0, nWidth = 0;
    // This export takes the height before the width, unlike gdiGetDisplaySize.
    Driver().pfnGetBackBuffer(&pb, &nHeight, &nWidth);
    return pb;
}

int DriverTest::Width() const
{
    int nWidth = 0, nHeight = 0;
    Table().gdiGetDisplaySize(&nWidth, &nHeight);
    return nWidth;
}

int DriverTest::Height() const
{
    int nWidth = 0, nHeight = 0;
    Table().gdiGetDisplaySize(&nWidth, &nHeight);
    return nHeight;
}

void DriverTest::FillBuffer(BYTE bValue)
{
    memset(Buffer(), bValue, (size_t)Width() * Height());
}


#include "HostSide.h"
#include <cstdarg>
#include <cstdio>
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

std::string AssertionReport(const char* pszExpr, const char* pszFile, int nLine)
{
    std::ostringstream os;
    os << "Assertion failed: " << pszExpr << ", file " << pszFile << ", line " << nLine;
    return os.str();
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

void ModeSize(int nMode, int* pnWidth, int* pnHeight)
{
    if (nMode == 0) { *pnWidth = 640; *pnHeight = 480; }
    else if (nMode == 3) { *pnWidth = 1344; *pnHeight = 700; }
    else { *pnWidth = 800; *pnHeight = 600; }
}

void DriverTest::SetUp()
{
    gTestHostInfo = HostInfo();
    gTestHostCallbacks = HostCallbacks();
    gTestHostCallbacks.pfnBufferChanged = RecordBufferChanged;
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


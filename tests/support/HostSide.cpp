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

/* Each metacharacter escaped (gtest's POSIX and simple Windows regexes both take a backslash),
 * and a blank after the number, so that line 35 does not match line 350. */
std::string AssertionReport(const char* pszExpr, const char* pszFile, int nLine)
{
    std::ostringstream os;
    os << "Assertion failed: " << pszExpr << ", file " << pszFile << ", line " << nLine;
    std::string pattern;
    for (char ch : os.str()) {
        if (strchr("\\^$.|?*+()[]{}", ch))
            pattern += '\\';
        pattern += ch;
    }
    return pattern + "\\s";
}

void ExpectAssertion(const AssertionCase& c)
{
    EXPECT_EXIT(c.call(), ExitedWithMinusOne, AssertionReport(c.pszExpr, c.pszFile, c.nLine))
        << c.pszName;
}

void ExpectReversedRectsAssert(const char* pszSlot, const std::function<void(RECT*)>& draw,
                               const char* pszFile, int nLine)
{
    const struct {
        const char* pszWhat;
        RECT rc;
        const char* pszExpr;
        int nLine;
    } aCases[] = {
        {"columns", {5, 1, 3, 2}, "prc->left <= prc->right", nLine},
        {"rows", {1, 5, 3, 2}, "prc->top <= prc->bottom", nLine + 1},
        {"both", {5, 5, 3, 2}, "prc->left <= prc->right", nLine},
    };
    for (const auto& c : aCases) {
        std::string name = std::string(pszSlot) + ", reversed " + c.pszWhat;
        RECT rc = c.rc;
        ExpectAssertion({.pszName = name.c_str(), .call = [&] { draw(&rc); },
                         .pszExpr = c.pszExpr, .pszFile = pszFile, .nLine = c.nLine});
    }
}

int InitWithZeroRecords()
{
    static HostInfo tInfo;
    static HostCallbacks tCallbacks;
    tInfo = {};
    tCallbacks = {};
    return Table().gdiInit(&tInfo, &tCallbacks);
}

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
        std::_Exit(3);
    }
    m_thread.join();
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
    const DisplayModeInfo& tMode = DisplayModeFor(nMode);
    *pnWidth = tMode.nWidth;
    *pnHeight = tMode.nHeight;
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


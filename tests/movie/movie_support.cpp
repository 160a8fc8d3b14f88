/* The movie suites' side of the doubles: their exports, their log and scripts, and the
 * fixture that resets them around each test. */
#include "MovieSide.h"
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <dlfcn.h>
#endif

/* A named export of one of the doubles; without them every expectation is meaningless. */
template <class F> static F DoubleSymbol(const char* pszModule, const char* pszName)
{
#ifdef _WIN32
    // The module is never freed, so the returned pointer stays good for the whole run.
    HMODULE hModule = LoadLibraryA(pszModule);
    void* pfn = hModule ? reinterpret_cast<void*>(GetProcAddress(hModule, pszName)) : nullptr;
#else
    (void)pszModule;
    // This searches what the process has already loaded, so pszModule serves only the message
    // below.
    void* pfn = dlsym(RTLD_DEFAULT, pszName);
#endif
    if (!pfn) {
        // Ends the whole run, not just the current test.
        fprintf(stderr, "%s is not the double: no export %s\n", pszModule, pszName);
        exit(2);
    }
    return reinterpret_cast<F>(pfn);
}

// Indexed by nOp, so the order must follow the MOV_ constants, with MOV_BAD_HANDLE last.
static const char* const gapszOps[] = {
    "SmackOpen", "SmackToBuffer", "SmackWait", "SmackDoFrame", "SmackNextFrame", "SmackClose",
    "OskelLoadFile", "OskelDecodeImage", "OskelFree", "TukAlloc", "TukFree", "BAD HANDLE"};

// GoogleTest finds this by argument-dependent lookup when a comparison of calls fails, so it must
// stay in the namespace of Call.
void PrintTo(const Call& c, std::ostream* os)
{
    *os << (c.nOp >= 0 && c.nOp <= MOV_BAD_HANDLE ? gapszOps[c.nOp] : "?") << "(";
    for (size_t i = 0; i < c.anArgs.size(); i++)
        *os << (i ? ", " : "") << c.anArgs[i];
    *os << ")";
    if (!c.text.empty())
        *os << " \"" << c.text << "\"";
}

Call MakeCall(int nOp, std::initializer_list<long long> args, const char* pszText)
{
    return {nOp, args, pszText};
}

// Returns a copy of the log, so a list taken earlier survives a later ResetCalls.
std::vector<Call> Calls()
{
    static auto pfnCount = DoubleSymbol<PFNMOVCALLCOUNT>("smackw32.dll", "MovCallCount");
    static auto pfnCalls = DoubleSymbol<PFNMOVCALLS>("smackw32.dll", "MovCalls");
    const int n = pfnCount();
    // A negative count gives an empty list. The failure recorded here keeps that from passing as
    // "no calls".
    EXPECT_GE(n, 0) << "the doubles' log overflowed";
    std::vector<Call> calls;
    const MovCall* pt = pfnCalls();
    for (int i = 0; i < n; i++) {
        Call c = {pt[i].nOp, LoggedArgs(pt[i]), ""};
        // The second argument of these three is blanked, so expectations write 0 there, as in {pb,
        // 0, 240, 0} for TukFree. Only these calls carry text; for the others it stays empty.
        if (c.nOp == MOV_TUK_ALLOC || c.nOp == MOV_TUK_FREE || c.nOp == MOV_OSKEL_FREE) {
            c.anArgs[1] = 0;
            c.text = pt[i].szText;
        }
        // For a bad handle the first argument is the operation that was given it.
        EXPECT_NE(MOV_BAD_HANDLE, c.nOp) << "call " << i << " used a handle or block the "
                                         << "double never gave out: op " << c.anArgs[0];
        calls.push_back(c);
    }
    return calls;
}

std::vector<int> Ops()
{
    return OpsOf(Calls());
}

// Scripts must outlast this: OpenMovie sets one and resets the log before it opens the movie.
void ResetCalls()
{
    static auto pfn = DoubleSymbol<PFNMOVRESET>("smackw32.dll", "MovReset");
    pfn();
}

void SetSmackScript(const SmackScript& tScript)
{
    static auto pfn = DoubleSymbol<PFNMOVSETSMACKSCRIPT>("smackw32.dll", "MovSetSmackScript");
    pfn(&tScript);
}

void SetOskelScript(const OskelScript& tScript)
{
    static auto pfn = DoubleSymbol<PFNMOVSETOSKELSCRIPT>("Oskel.dll", "MovSetOskelScript");
    pfn(&tScript);
}

int SmackOpenHandles()
{
    static auto pfn = DoubleSymbol<PFNMOVSMACKOPENHANDLES>("smackw32.dll", "MovSmackOpenHandles");
    return pfn();
}

int OskelLiveBlocks()
{
    static auto pfn = DoubleSymbol<PFNMOVOSKELLIVEBLOCKS>("Oskel.dll", "MovOskelLiveBlocks");
    return pfn();
}

// The order matters. The log is reset after the window and palette are set up, so a test sees only
// its own calls. nBaseBlocks is counted with the window open, so leak checks compare against what
// the driver holds without a movie.
void MovieDoubles::SetUp()
{
    DriverTest::SetUp();
    Open(1);
    SetGamePalette();
    SetSmackScript(SmackScript());
    SetOskelScript(OskelScript());
    ResetCalls();
    nBaseBlocks = TukLiveBlocks();
    Clear();
}

// A derived fixture must close its movie before calling this, as Movie does, or the handle check
// fails. The pause is lifted while the driver table is still in use, before the base teardown.
void MovieDoubles::TearDown()
{
    EXPECT_EQ(0, SmackOpenHandles()) << "a movie was left open in the video library";
    EXPECT_EQ(0, OskelLiveBlocks()) << "loaded file data was not released";
    Table().gdiSetPause(0, 0, 0);
    DriverTest::TearDown();
}

void MovieDoubles::SetGamePalette(int nRotate)
{
    const std::vector<PALETTEENTRY> pal = GamePalette(nRotate);
    Table().gdiSetPalette(pal.data());
}

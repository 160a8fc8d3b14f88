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
    HMODULE hModule = LoadLibraryA(pszModule);
    void* pfn = hModule ? reinterpret_cast<void*>(GetProcAddress(hModule, pszName)) : nullptr;
#else
    (void)pszModule;
    void* pfn = dlsym(RTLD_DEFAULT, pszName);
#endif
    if (!pfn) {
        fprintf(stderr, "%s is not the double: no export %s\n", pszModule, pszName);
        exit(2);
    }
    return reinterpret_cast<F>(pfn);
}

static const char* const gapszOps[] = {
    "SmackOpen", "SmackToBuffer", "SmackWait", "SmackDoFrame", "SmackNextFrame", "SmackClose",
    "OskelLoadFile", "OskelDecodeImage", "OskelFree", "TukAlloc", "TukFree", "BAD HANDLE"};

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

std::vector<Call> Calls()
{
    static auto pfnCount = DoubleSymbol<PFNMOVCALLCOUNT>("smackw32.dll", "MovCallCount");
    static auto pfnCalls = DoubleSymbol<PFNMOVCALLS>("smackw32.dll", "MovCalls");
    const int n = pfnCount();
    EXPECT_GE(n, 0) << "the doubles' log overflowed";
    std::vector<Call> calls;
    const MovCall* pt = pfnCalls();
    for (int i = 0; i < n; i++) {
        Call c = {pt[i].nOp, LoggedArgs(pt[i]), ""};
        if (c.nOp == MOV_TUK_ALLOC || c.nOp == MOV_TUK_FREE || c.nOp == MOV_OSKEL_FREE) {
            c.anArgs[1] = 0;
            c.text = pt[i].szText;
        }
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

std::vector<PALETTEENTRY> GamePalette(int nRotate)
{
    std::vector<PALETTEENTRY> pal(256);
    for (int i = 0; i < 256; i++) {
        const int k = (i + nRotate) & 255;
        pal[i] = {static_cast<BYTE>(k), static_cast<BYTE>(k * 3), static_cast<BYTE>(255 - k), 0};
    }
    return pal;
}

std::vector<BYTE> PicturePalette(const Remap& f, int nStride, int nRotate)
{
    const std::vector<PALETTEENTRY> game = GamePalette(nRotate);
    std::vector<BYTE> pal(256 * static_cast<size_t>(nStride), 0);
    for (int j = 0; j < 256; j++) {
        const PALETTEENTRY& e = game[f(j) & 255];
        pal[j * nStride + 0] = e.peRed;
        pal[j * nStride + 1] = e.peGreen;
        pal[j * nStride + 2] = e.peBlue;
        if (nStride == 4)
            pal[j * nStride + 3] = static_cast<BYTE>(0x5A ^ j);
    }
    return pal;
}

void ExpectShown(const BYTE* pbBuffer, int nBufferWidth, int nBufferHeight, const BYTE* pbPicture,
                 int nWidth, int nHeight, long long nLeft, long long nBottom, const Remap& f,
                 BYTE bBackground)
{
    ASSERT_NE(nullptr, pbBuffer);
    long long nWrong = 0;
    for (long long y = 0; y < nBufferHeight; y++)
        for (long long x = 0; x < nBufferWidth; x++) {
            const long long c = x - nLeft, r = y - (nBottom - nHeight);
            const bool bCovered = c >= 0 && c < nWidth && r >= 0 && r < nHeight;
            const int nWant = bCovered ? f(pbPicture[r * nWidth + c]) & 255 : bBackground;
            const int nHave = pbBuffer[y * nBufferWidth + x];
            if (nHave != nWant && nWrong++ == 0)
                ADD_FAILURE() << "first wrong pixel at column " << x << ", row " << y << ": "
                              << nHave << " instead of " << nWant
                              << (bCovered ? " (picture)" : " (outside the picture)");
        }
    EXPECT_EQ(0, nWrong) << "wrong pixels in all";
}

void ExpectUntouched(const BYTE* pbBuffer, int nBufferWidth, int nBufferHeight, BYTE bBackground)
{
    ExpectShown(pbBuffer, nBufferWidth, nBufferHeight, nullptr, 0, 0, 0, 0, nullptr, bBackground);
}

std::vector<BYTE> MovieFrames(int nWidth, int nHeight, int nFrames)
{
    std::vector<BYTE> frames(static_cast<size_t>(nWidth) * nHeight * nFrames);
    size_t i = 0;
    for (int n = 0; n < nFrames; n++)
        for (int r = 0; r < nHeight; r++)
            for (int c = 0; c < nWidth; c++)
                frames[i++] = static_cast<BYTE>(n * 37 + r * 11 + c * 5);
    return frames;
}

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

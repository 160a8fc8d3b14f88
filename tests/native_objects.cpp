/* The native layer's handles: a handle whose object was deleted is refused with the result the
 * platform gives a dead handle, however many objects were made and deleted since, and nothing
 * it names is reached once it is gone. */
#include <windows.h>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <cstring>
#include <set>
#include <vector>
#include "native/NativeBitmaps.h"
#include "nativewin.h"
#include "BlackPalette.h"

namespace {

/* Pixel index i is grey i. */
HBITMAP MakeBitmap(int nWidth, int nHeight, BYTE** ppbBits)
{
    RGBQUAD aColors[256];
    for (int i = 0; i < 256; i++)
        aColors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    return MakeTestBitmap(nWidth, nHeight, aColors, ppbBits);
}

/* Thousands of objects made and deleted after the first one died, many of them in the very
 * slot it had: its handle still names nothing, and no new object ever gets its value. */
TEST(Handles, StaleHandleIsRefusedAfterManyObjects)
{
    PALETTEENTRY aEntries[256] = {};
    HPALETTE hpalDead = MakeBlackPalette();
    ASSERT_NE(nullptr, hpalDead);
    ASSERT_EQ(256u, SetPaletteEntries(hpalDead, 0, 256, aEntries));
    ASSERT_TRUE(DeleteObject(hpalDead));

    std::set<uintptr_t> seen = {reinterpret_cast<uintptr_t>(hpalDead)};
    std::vector<HPALETTE> live;
    for (int i = 0; i < 20000; i++) {
        HPALETTE hpal = MakeBlackPalette();
        ASSERT_NE(nullptr, hpal) << "object " << i;
        ASSERT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(hpal)).second)
            << "a handle value came back, object " << i;
        if (i % 7 == 0)
            live.push_back(hpal);    /* some stay alive for a while, so slots differ */
        else
            ASSERT_TRUE(DeleteObject(hpal));
        if (live.size() > 50) {
            for (HPALETTE h : live)
                ASSERT_TRUE(DeleteObject(h));
            live.clear();
        }
    }
    EXPECT_EQ(0u, SetPaletteEntries(hpalDead, 0, 256, aEntries));
    EXPECT_FALSE(DeleteObject(hpalDead));
    HDC hdc = GetDC(nullptr);
    EXPECT_EQ(nullptr, SelectPalette(hdc, hpalDead, FALSE));
    ReleaseDC(nullptr, hdc);
    for (HPALETTE h : live)
        EXPECT_TRUE(DeleteObject(h));
}

/* A handle of one kind is no handle of another, and values the layer never gave out, small
 * numbers and addresses alike, are refused without being read. */
TEST(Handles, ForeignValuesAreRefused)
{
    HPALETTE hpal = MakeBlackPalette();
    int nOnStack = 0;
    const uintptr_t aValues[] = {1, 2, 0x10001, UINTPTR_MAX, reinterpret_cast<uintptr_t>(&nOnStack),
                                 reinterpret_cast<uintptr_t>(hpal) + 1};
    for (uintptr_t u : aValues) {
        void* h = reinterpret_cast<void*>(u);
        EXPECT_FALSE(DeleteObject(h)) << u;
        EXPECT_EQ(nullptr, GetDC(static_cast<HWND>(h))) << u;
        EXPECT_EQ(0u, SetPaletteEntries(static_cast<HPALETTE>(h), 0, 1, nullptr)) << u;
        EXPECT_EQ(CLR_INVALID, GetPixel(static_cast<HDC>(h), 0, 0)) << u;
    }
    /* A palette is not a device context, nor a bitmap to select. */
    EXPECT_EQ(0xFFFFFFFFu, RealizePalette(reinterpret_cast<HDC>(hpal)));  /* GDI_ERROR */
    HDC hdcMem = CreateCompatibleDC(nullptr);
    EXPECT_EQ(nullptr, SelectObject(hdcMem, hpal));
    EXPECT_TRUE(DeleteDC(hdcMem));
    EXPECT_FALSE(DeleteDC(hdcMem));
    EXPECT_TRUE(DeleteObject(hpal));
}

/* A bitmap deleted while still selected is no longer there for the device context: copies
 * and colour tables fail instead of reaching its unmapped pixels. */
TEST(Handles, BitmapDeletedWhileSelectedIsGoneForTheDeviceContext)
{
    BYTE* pbBits = nullptr;
    HBITMAP hbm = MakeBitmap(8, 4, &pbBits);
    ASSERT_NE(nullptr, pbBits);
    HWND hWnd = NativeCreateWindow(8, 4);
    HDC hdcWindow = GetDC(hWnd);
    HDC hdcMem = CreateCompatibleDC(hdcWindow);
    SelectObject(hdcMem, hbm);
    RGBQUAD q = {1, 2, 3, 0};
    EXPECT_EQ(1u, SetDIBColorTable(hdcMem, 5, 1, &q));
    EXPECT_TRUE(BitBlt(hdcWindow, 0, 0, 8, 4, hdcMem, 0, 0, SRCCOPY));
    ASSERT_TRUE(DeleteObject(hbm));
    EXPECT_EQ(0u, SetDIBColorTable(hdcMem, 5, 1, &q));
    EXPECT_FALSE(BitBlt(hdcWindow, 0, 0, 8, 4, hdcMem, 0, 0, SRCCOPY));
    EXPECT_EQ(CLR_INVALID, GetPixel(hdcMem, 0, 0));
    DeleteDC(hdcMem);
    EXPECT_EQ(1, ReleaseDC(hWnd, hdcWindow));
    NativeDestroyWindow(hWnd);
    int nWidth = -1, nHeight = -1;
    EXPECT_EQ(nullptr, NativeWindowPixels(hWnd, &nWidth, &nHeight));
    EXPECT_EQ(0, nWidth + nHeight);
}

struct BlitCase {
    const char* pszName;
    int nX, nY, nWidth, nHeight, nSrcX, nSrcY;
    RECT rcChanged;     /* in the window; empty when nothing may change */
};

void PrintTo(const BlitCase& c, std::ostream* os) { *os << c.pszName; }

/* An 8 x 4 bitmap into a 6 x 5 window; pixel (x, y) of the bitmap has index 1 + x + 8 y. */
const BlitCase kBlits[] = {
    {"Whole", 0, 0, 8, 4, 0, 0, {0, 0, 6, 4}},
    {"Offset", 2, 3, 8, 4, 0, 0, {2, 3, 6, 5}},
    {"NegativeDestination", -3, -2, 8, 4, 0, 0, {0, 0, 5, 2}},
    {"SourceOffset", 0, 0, 8, 4, 6, 1, {0, 0, 2, 3}},
    {"FarOutside", INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, {0, 0, 0, 0}},
    {"FarBefore", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN, {0, 0, 0, 0}},
    {"HugeSourceOffset", 0, 0, 8, 4, INT_MAX, INT_MIN, {0, 0, 0, 0}},
    {"NegativeSize", 0, 0, -8, -4, 0, 0, {0, 0, 0, 0}},
};

class Blits : public ::testing::TestWithParam<BlitCase> {};

/* Clipped to both surfaces for every value in the 32-bit range. */
TEST_P(Blits, CopyOnlyTheOverlap)
{
    const BlitCase& c = GetParam();
    BYTE* pbBits = nullptr;
    HBITMAP hbm = MakeBitmap(8, 4, &pbBits);
    for (int i = 0; i < 8 * 4; i++)
        pbBits[i] = BYTE(1 + i);
    HWND hWnd = NativeCreateWindow(6, 5);
    HDC hdcWindow = GetDC(hWnd);
    HDC hdcMem = CreateCompatibleDC(hdcWindow);
    SelectObject(hdcMem, hbm);
    EXPECT_TRUE(BitBlt(hdcWindow, c.nX, c.nY, c.nWidth, c.nHeight, hdcMem, c.nSrcX, c.nSrcY,
                       SRCCOPY));
    int nWidth, nHeight;
    const DWORD* pdw = NativeWindowPixels(hWnd, &nWidth, &nHeight);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 6; x++) {
            bool bIn = x >= c.rcChanged.left && x < c.rcChanged.right && y >= c.rcChanged.top &&
                       y < c.rcChanged.bottom;
            DWORD dwWant = 0;
            if (bIn) {
                int nIndex = 1 + (x - c.nX + c.nSrcX) + 8 * (y - c.nY + c.nSrcY);
                dwWant = DWORD(nIndex) * 0x010101u;
            }
            EXPECT_EQ(dwWant, pdw[y * 6 + x]) << x << "," << y;
        }
    DeleteDC(hdcMem);
    ReleaseDC(hWnd, hdcWindow);
    NativeDestroyWindow(hWnd);
    DeleteObject(hbm);
}

INSTANTIATE_TEST_SUITE_P(All, Blits, ::testing::ValuesIn(kBlits),
                         [](const ::testing::TestParamInfo<BlitCase>& i) {
                             return std::string(i.param.pszName);
                         });

/* One thread keeps copying from whatever bitmap is current while another keeps replacing it,
 * deleting the old one: a copy that started before the deletion finishes with the pixels still
 * there, and one that starts after it fails. Either way no freed or unmapped memory is read. */
TEST(Handles, ObjectDeletedDuringACallOutlivesTheCall)
{
    constexpr int kSize = 256, kReplacements = 1500;
    std::atomic<HBITMAP> hbmCurrent{nullptr};
    std::atomic<bool> bDone{false};
    std::atomic<int> nCopied{0}, nRefused{0};
    BYTE* pbBits = nullptr;
    hbmCurrent = MakeBitmap(kSize, kSize, &pbBits);
    HWND hWnd = NativeCreateWindow(kSize, kSize);

    auto copier = std::async(std::launch::async, [&] {
        HDC hdcWindow = GetDC(hWnd);
        HDC hdcMem = CreateCompatibleDC(hdcWindow);
        while (!bDone) {
            SelectObject(hdcMem, hbmCurrent.load());
            if (BitBlt(hdcWindow, 0, 0, kSize, kSize, hdcMem, 0, 0, SRCCOPY))
                nCopied++;
            else
                nRefused++;
        }
        DeleteDC(hdcMem);
        ReleaseDC(hWnd, hdcWindow);
    });
    auto replacer = std::async(std::launch::async, [&] {
        /* The copies must be under way before the first deletion, or nothing overlaps. */
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (nCopied + nRefused == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        for (int i = 0; i < kReplacements; i++) {
            BYTE* pb = nullptr;
            HBITMAP hbmOld = hbmCurrent.exchange(MakeBitmap(kSize, kSize, &pb));
            DeleteObject(hbmOld);
        }
        bDone = true;
    });
    for (auto* pf : {&replacer, &copier}) {
        if (pf->wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            fprintf(stderr, "copies and deletions still running after 20 s: a lock is stuck\n");
            _Exit(1);
        }
    }
    EXPECT_GT(nCopied + nRefused, 0);
    EXPECT_TRUE(DeleteObject(hbmCurrent.load()));
    NativeDestroyWindow(hWnd);
}

}  // namespace

/* The back buffer's bitmap after gdiCloseWindow: the handle the close deleted is forgotten, so
 * a later gdiPresent or gdiDrawText selects no deleted handle, nor a handle the platform has
 * since given to a bitmap of the host's, whose pixels and colour table must stay its own. */
#include "HostSide.h"
#include <cstring>

namespace {

constexpr int HOST_SIDE = 32;
constexpr BYTE HOST_PIXEL = 0x40;

/* A colour table no palette of the driver's has: grey everywhere but a white last entry, so
 * text drawn into the bitmap would land on index 255. */
void HostColours(RGBQUAD* pColors)
{
    for (int i = 0; i < 256; i++)
        pColors[i] = {(BYTE)(i / 2), 0x80, (BYTE)(i / 3), 0};
    pColors[255] = {255, 255, 255, 0};
}

struct HostBitmap {
    HBITMAP hBitmap = nullptr;
    BYTE* pbBits = nullptr;
};

HostBitmap MakeHostBitmap()
{
    struct {
        BITMAPINFOHEADER bmiHeader;
        RGBQUAD bmiColors[256];
    } bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = HOST_SIDE;
    bmi.bmiHeader.biHeight = -HOST_SIDE;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 8;
    bmi.bmiHeader.biCompression = BI_RGB;
    HostColours(bmi.bmiColors);
    HostBitmap b;
    HDC hdc = GetDC(nullptr);
    void* pv = nullptr;
    b.hBitmap = CreateDIBSection(hdc, reinterpret_cast<const BITMAPINFO*>(&bmi), DIB_RGB_COLORS,
                                 &pv, nullptr, 0);
    ReleaseDC(nullptr, hdc);
    b.pbBits = static_cast<BYTE*>(pv);
    if (b.pbBits)
        memset(b.pbBits, HOST_PIXEL, HOST_SIDE * HOST_SIDE);
    return b;
}

/* Whether the bitmap still has the pixels and (where the platform lets a host read it back)
 * the colour table it was made with. */
::testing::AssertionResult Untouched(const HostBitmap& b)
{
    for (int i = 0; i < HOST_SIDE * HOST_SIDE; i++)
        if (b.pbBits[i] != HOST_PIXEL)
            return ::testing::AssertionFailure() << "pixel " << i << " became " << int(b.pbBits[i]);
#ifdef _WIN32
    RGBQUAD aWant[256], aHave[256] = {};
    HostColours(aWant);
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hdc, b.hBitmap);
    const UINT uRead = GetDIBColorTable(hdc, 0, 256, aHave);
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    if (uRead != 256 || memcmp(aWant, aHave, sizeof aWant) != 0)
        return ::testing::AssertionFailure() << "colour table overwritten";
#endif
    return ::testing::AssertionSuccess();
}

class BitmapHandle : public DriverTest {};

}  // namespace

/* The platform hands a deleted handle's value out again once its slot has been reused often
 * enough (under Wine a slot's handle values repeat every 256 reuses), so the host keeps several
 * bitmaps alive at once, to cover every slot the close freed, and makes them anew round after
 * round. */
TEST_F(BitmapHandle, PresentAndTextAfterCloseLeaveTheHostsBitmapsAlone)
{
    Open(0);
    std::vector<PALETTEENTRY> vEntries(256);
    for (int i = 0; i < 256; i++)
        vEntries[i] = {(BYTE)i, (BYTE)(255 - i), (BYTE)(i ^ 0x55), 0};
    Table().gdiSetPalette(vEntries.data());
    FillBuffer(9);
    EXPECT_EQ(1, Table().gdiPresent());
    Close();

    constexpr int HELD = 8, ROUNDS = 300;
    int nRound = 0;
    for (; nRound < ROUNDS; nRound++) {
        HostBitmap aHost[HELD];
        for (HostBitmap& b : aHost) {
            b = MakeHostBitmap();
            ASSERT_NE(nullptr, b.pbBits);
        }
        EXPECT_EQ(1, Table().gdiPresent());
        EXPECT_EQ(1, HostDrawText(0, 0, "%s", "WWWW"));
        bool bTouched = false;
        for (int i = 0; i < HELD; i++) {
            ::testing::AssertionResult r = Untouched(aHost[i]);
            if (!r) {
                ADD_FAILURE() << "round " << nRound << ", host bitmap " << i << ": "
                              << r.message();
                bTouched = true;
            }
        }
        for (HostBitmap& b : aHost)
            DeleteObject(b.hBitmap);
        if (bTouched)
            break;
    }
    RecordProperty("rounds", nRound);
}

/* With the window open again the new bitmap is the one presented and drawn into. */
TEST_F(BitmapHandle, ReopenedWindowPresentsAndDrawsIntoItsNewBuffer)
{
    Open(0);
    Close();
    Open(1);
    FillBuffer(HOST_PIXEL);
    EXPECT_EQ(1, HostDrawText(2, 2, "%s", "WWWW"));
    EXPECT_EQ(1, Table().gdiPresent());
    const BYTE* pb = Buffer();
    int nChanged = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 40; x++)
            nChanged += pb[y * Width() + x] != HOST_PIXEL;
    EXPECT_GT(nChanged, 0) << "no text reached the reopened window's buffer";
}

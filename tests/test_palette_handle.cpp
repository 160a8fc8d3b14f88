/* The palette after gdiCloseWindow: the handle the close deleted is forgotten, so a later
 * gdiSetPalette (which needs no window) reaches no deleted handle, nor a handle the platform
 * has since given to an object of the host's; the colours are still taken. */
#include "HostSide.h"
#include "BlackPalette.h"

namespace {

class PaletteHandle : public DriverTest {};

/* 256 entries whose colours name their index, flags set. */
std::vector<PALETTEENTRY> Entries(BYTE bSalt)
{
    std::vector<PALETTEENTRY> v(256);
    for (int i = 0; i < 256; i++)
        v[i] = {(BYTE)(i ^ bSalt), (BYTE)(255 - i), (BYTE)(i / 2 + bSalt), 0x04 /* PC_NOCOLLAPSE */};
    return v;
}

HPALETTE DriverPalette()
{
    HPALETTE hPal = nullptr;
    RGBQUAD* pQuads = nullptr;
    Driver().pfnGetPalette(&hPal, &pQuads);
    return hPal;
}

::testing::AssertionResult QuadsHold(const std::vector<PALETTEENTRY>& v)
{
    HPALETTE hPal;
    RGBQUAD* pQuads = nullptr;
    Driver().pfnGetPalette(&hPal, &pQuads);
    for (int i = 0; i < 256; i++)
        if (pQuads[i].rgbRed != v[i].peRed || pQuads[i].rgbGreen != v[i].peGreen ||
            pQuads[i].rgbBlue != v[i].peBlue || pQuads[i].rgbReserved != 0)
            return ::testing::AssertionFailure() << "entry " << i << " not taken";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(PaletteHandle, CloseForgetsTheHandleItDeleted)
{
    Open(1);
    EXPECT_NE(nullptr, DriverPalette());
    Close();
    EXPECT_EQ(nullptr, DriverPalette());
}

/* The platform may give the deleted handle's value to a palette of the host's once enough
 * objects came and went: that palette must not receive the driver's colours, and no other
 * call may reach the deleted one. */
TEST_F(PaletteHandle, SetPaletteAfterCloseSetsNoEntriesAndKeepsTheColours)
{
    Open(0);
    const std::vector<PALETTEENTRY> vFirst = Entries(0);
    EXPECT_EQ(256, Table().gdiSetPalette(vFirst.data()));
    const HPALETTE hDeleted = DriverPalette();
    Close();

    const std::vector<PALETTEENTRY> vSecond = Entries(0x5A);
    EXPECT_EQ(0, Table().gdiSetPalette(vSecond.data()));
    EXPECT_TRUE(QuadsHold(vSecond));

    /* Made and deleted until the value comes back; the one that has it is kept. */
    HPALETTE hHost = nullptr;
    int nMade = 0;
    for (; nMade < 140000 && hHost != hDeleted; nMade++) {
        if (hHost)
            DeleteObject(hHost);
        hHost = MakeBlackPalette();
    }
    RecordProperty("palettes made until the handle came back", nMade);
    const std::vector<PALETTEENTRY> vThird = Entries(0xC3);
    EXPECT_EQ(0, Table().gdiSetPalette(vThird.data()))
        << (hHost == hDeleted ? "the host's palette with the deleted handle's value was set"
                              : "a deleted handle was set");
    EXPECT_TRUE(QuadsHold(vThird));
    DeleteObject(hHost);
}

/* A window opened again makes a palette that takes the colours once more. */
TEST_F(PaletteHandle, ReopenedWindowHasAWorkingPalette)
{
    Open(1);
    Close();
    const std::vector<PALETTEENTRY> v = Entries(0x11);
    EXPECT_EQ(0, Table().gdiSetPalette(v.data()));
    Open(3);
    EXPECT_NE(nullptr, DriverPalette());
    EXPECT_EQ(256, Table().gdiSetPalette(v.data()));
    EXPECT_TRUE(QuadsHold(v));
}

/* The native layer's text calls on their own: what the driver never asks for stops with a
 * message, and the parts the driver's calls cannot reach (a rectangle smaller than the
 * bitmap, ties between colours, a device context whose objects died) behave as on the
 * platform. */
#include <windows.h>
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "native/NativeBitmaps.h"

namespace {

/* A small bitmap with its own colour table, a memory device context and the driver's font. */
class Drawing : public ::testing::Test {
protected:
    static constexpr int kWidth = 64, kHeight = 32;
    static constexpr BYTE kFill = 0x33;

    void SetUp() override
    {
        RGBQUAD aColors[256];
        for (int i = 0; i < 256; i++)
            aColors[i] = {BYTE(i / 4), BYTE(i / 5), BYTE(i / 6), 0};
        aColors[200] = {255, 255, 255, 0};
        hdcScreen = GetDC(nullptr);
        hbm = MakeTestBitmap(kWidth, kHeight, aColors, &pbBits);
        hdc = CreateCompatibleDC(hdcScreen);
        SelectObject(hdc, hbm);
        hFont = CreateFontA(10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0,
                            FIXED_PITCH, "Courier");
        SelectObject(hdc, hFont);
        SetTextColor(hdc, RGB(255, 255, 255));
        SetBkMode(hdc, TRANSPARENT);
    }

    void TearDown() override
    {
        DeleteDC(hdc);
        if (hFont)
            DeleteObject(hFont);
        DeleteObject(hbm);
        ReleaseDC(nullptr, hdcScreen);
    }

    std::vector<BYTE> Drawn(const char* pszText, RECT rc)
    {
        memset(pbBits, kFill, kWidth * kHeight);
        DrawTextA(hdc, pszText, -1, &rc, 0);
        return std::vector<BYTE>(pbBits, pbBits + kWidth * kHeight);
    }

    HDC hdcScreen = nullptr, hdc = nullptr;
    HBITMAP hbm = nullptr;
    HFONT hFont = nullptr;
    BYTE* pbBits = nullptr;
};

/* The driver's rectangle always reaches the bitmap's edges; a smaller one clips at its own
 * right and bottom edges. */
TEST_F(Drawing, SmallerRectangleClipsAtItsOwnEdges)
{
    const RECT rcSmall = {3, 2, 14, 9};
    std::vector<BYTE> whole = Drawn("WMWM", {3, 2, kWidth, kHeight});
    std::vector<BYTE> clipped = Drawn("WMWM", rcSmall);
    int nInside = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            bool bIn = x >= rcSmall.left && x < rcSmall.right && y >= rcSmall.top &&
                       y < rcSmall.bottom;
            BYTE bWant = bIn ? whole[y * kWidth + x] : kFill;
            ASSERT_EQ(bWant, clipped[y * kWidth + x]) << x << "," << y;
            nInside += bIn && bWant != kFill;
        }
    EXPECT_GT(nInside, 0);
    std::vector<BYTE> fill(kWidth * kHeight, kFill);
    EXPECT_NE(fill, whole);
    EXPECT_NE(whole, clipped);
}

/* The height of the lines drawn, one cell of ascent and descent, 10 pixels, per line. */
TEST_F(Drawing, ResultIsTheHeightOfTheLines)
{
    RECT rc = {0, 0, kWidth, kHeight};
    EXPECT_EQ(10, DrawTextA(hdc, "Ag", -1, &rc, 0));
    EXPECT_EQ(20, DrawTextA(hdc, "A\ng", -1, &rc, 0));
    EXPECT_EQ(30, DrawTextA(hdc, "A\r\n\ng", -1, &rc, 0));
    EXPECT_EQ(20, DrawTextA(hdc, "A\ng\nB", 3, &rc, 0));   /* a count ends the text early */
}

struct NearestCase {
    const char* pszName;
    COLORREF crText;
    BYTE bWant;
};

void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.pszName; }

/* The table: white at 200, reds of 100 at 10 and 120 at 20, all else the same blue. */
const NearestCase kNearest[] = {
    {"Exact", RGB(255, 255, 255), 200},
    {"Near", RGB(250, 240, 245), 200},
    {"Nearer", RGB(118, 0, 0), 20},
    {"TieGoesToTheFirst", RGB(110, 0, 0), 10},
    {"FirstOfEqualEntries", RGB(0, 0, 190), 0},
};

class Nearest : public Drawing, public ::testing::WithParamInterface<NearestCase> {};

TEST_P(Nearest, GlyphPixelsTakeTheNearestEntry)
{
    RGBQUAD aColors[256];
    for (auto& q : aColors)
        q = {200, 0, 0, 0};
    aColors[200] = {255, 255, 255, 0};
    aColors[10] = {0, 0, 100, 0};
    aColors[20] = {0, 0, 120, 0};
    ASSERT_EQ(256u, SetDIBColorTable(hdc, 0, 256, aColors));
    SetTextColor(hdc, GetParam().crText);
    std::vector<BYTE> bits = Drawn("#", {0, 0, kWidth, kHeight});
    int nInk = 0;
    for (BYTE b : bits) {
        if (b == kFill)
            continue;
        ASSERT_EQ(GetParam().bWant, b);
        nInk++;
    }
    EXPECT_GT(nInk, 0);
}

INSTANTIATE_TEST_SUITE_P(All, Nearest, ::testing::ValuesIn(kNearest),
                         [](const ::testing::TestParamInfo<NearestCase>& i) {
                             return std::string(i.param.pszName);
                         });

TEST_F(Drawing, WhatTheDriverNeverAsksForStops)
{
    RECT rc = {0, 0, kWidth, kHeight};
    const UINT kSingleLine = 0x20;
    EXPECT_DEATH(DrawTextA(hdc, "A", -1, &rc, kSingleLine), "DrawTextA does not support format");
    EXPECT_DEATH((SetBkMode(hdc, OPAQUE), DrawTextA(hdc, "A", -1, &rc, 0)),
                 "DrawTextA does not support an opaque background");
    EXPECT_DEATH((DeleteObject(hFont), DrawTextA(hdc, "A", -1, &rc, 0)),
                 "DrawTextA does not support a live bitmap without a live font");
    EXPECT_DEATH(DrawTextA(hdcScreen, "A", -1, &rc, 0),
                 "DrawTextA does not support device contexts not in memory");
}

/* Without a live bitmap the device context holds the platform's one-pixel default: the lines
 * are measured and nothing is drawn. A dead device context draws nothing and measures 0. */
TEST_F(Drawing, DeadObjectsDrawNothing)
{
    RECT rc = {0, 0, kWidth, kHeight};
    memset(pbBits, kFill, kWidth * kHeight);
    std::vector<BYTE> before(pbBits, pbBits + kWidth * kHeight);
    HDC hdcBare = CreateCompatibleDC(nullptr);
    SelectObject(hdcBare, hFont);
    SetBkMode(hdcBare, TRANSPARENT);
    EXPECT_EQ(20, DrawTextA(hdcBare, "A\nB", -1, &rc, 0));
    DeleteDC(hdcBare);
    EXPECT_EQ(0, DrawTextA(hdcBare, "A", -1, &rc, 0));
    EXPECT_EQ(CLR_INVALID, SetTextColor(hdcBare, 0));
    EXPECT_EQ(0, SetBkMode(hdcBare, TRANSPARENT));
    EXPECT_EQ(before, std::vector<BYTE>(pbBits, pbBits + kWidth * kHeight));
}

TEST(Fonts, DescriptionsOtherThanTheDriversStop)
{
    const char* kWhat = "native layer: CreateFontA does not support";
    EXPECT_DEATH(CreateFontA(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                             FIXED_PITCH, "Courier"), kWhat);
    EXPECT_DEATH(CreateFontA(10, 0, 0, 0, 700, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH,
                             "Courier"), kWhat);
    EXPECT_DEATH(CreateFontA(10, 0, 0, 0, FW_NORMAL, 1, 0, 0, ANSI_CHARSET, 0, 0, 0,
                             FIXED_PITCH, "Courier"), kWhat);
    EXPECT_DEATH(CreateFontA(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                             2 /* variable pitch */, "Courier"), kWhat);
    EXPECT_DEATH(CreateFontA(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                             FIXED_PITCH, ""), kWhat);
}

}  // namespace

/* Text drawn through slot 50, seen from the host: where its pixels land, with which index,
 * and what stays untouched. The face is the system's, so glyphs are compared with glyphs
 * drawn by the same driver (alone, shifted or combined), never with stored shapes. */
#include "HostSide.h"
#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace {

/* The cell height the font is made for: ascent plus descent. */
const int kCell = 10;
/* Palette indexes: the one white entry, a mid grey to draw over, and a second white for the
 * colour-table test. Every other entry is dark, so white is always nearest to one entry. */
const BYTE kWhite = 251;
const BYTE kGrey = 7;
const BYTE kOtherWhite = 40;

void TestPalette(PALETTEENTRY* pEntries, BYTE bWhite)
{
    for (int i = 0; i < 256; i++)
        pEntries[i] = {BYTE(i % 61), BYTE((i * 7) % 67), BYTE((i * 13) % 71), 0};
    pEntries[kGrey] = {128, 128, 128, 0};
    pEntries[bWhite] = {255, 255, 255, 0};
}

typedef std::set<std::pair<int, int>> Ink;  /* (x, y) of the pixels text changed */

Ink Shifted(const Ink& ink, int dx, int dy)
{
    Ink out;
    for (const auto& p : ink)
        out.insert({p.first + dx, p.second + dy});
    return out;
}

Ink Joined(Ink a, const Ink& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

Ink InsideBuffer(const Ink& ink, int nWidth, int nHeight)
{
    Ink out;
    for (const auto& p : ink)
        if (p.first >= 0 && p.second >= 0 && p.first < nWidth && p.second < nHeight)
            out.insert(p);
    return out;
}

struct Box {
    int nLeft, nTop, nRight, nBottom;  /* right and bottom exclusive */
};

Box BoundsOf(const Ink& ink)
{
    Box box = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const auto& p : ink) {
        box.nLeft = std::min(box.nLeft, p.first);
        box.nTop = std::min(box.nTop, p.second);
        box.nRight = std::max(box.nRight, p.first + 1);
        box.nBottom = std::max(box.nBottom, p.second + 1);
    }
    return box;
}

bool Inside(const Ink& ink, const Box& box)
{
    for (const auto& p : ink)
        if (p.first < box.nLeft || p.second < box.nTop || p.first >= box.nRight ||
            p.second >= box.nBottom)
            return false;
    return true;
}

class Text : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        OpenWithPalette(0);
    }

    /* Opens the mode and lets a present load the test palette into the bitmap. */
    void OpenWithPalette(int nMode)
    {
        Open(nMode);
        LoadPalette(kWhite);
    }

    void LoadPalette(BYTE bWhite)
    {
        PALETTEENTRY aEntries[256];
        TestPalette(aEntries, bWhite);
        Table().gdiSetPalette(aEntries);
        Table().gdiPresent();
    }

    /* The pixels that differ from the grey fill; each must have the white index. */
    Ink InkNow(BYTE bIndex = kWhite)
    {
        Ink ink;
        const BYTE* pb = Buffer();
        int nWidth = Width(), nHeight = Height();
        int nWrong = 0;
        for (int y = 0; y < nHeight; y++)
            for (int x = 0; x < nWidth; x++) {
                BYTE b = pb[y * nWidth + x];
                if (b == kGrey)
                    continue;
                ink.insert({x, y});
                if (b != bIndex && nWrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(b)
                                  << ", text is " << int(bIndex);
            }
        return ink;
    }

    /* The ink of the text alone on a grey buffer, drawn as given, never as a format. */
    Ink Drawn(int nX, int nY, const char* pszText)
    {
        FillBuffer(kGrey);
        EXPECT_EQ(1, HostDrawText(nX, nY, "%s", pszText));
        return InkNow();
    }

    /* Pixels between the pen positions of one character and the next. */
    int CellWidth()
    {
        int nOne = BoundsOf(Drawn(20, 20, "M")).nRight;
        int nTwo = BoundsOf(Drawn(20, 20, "MM")).nRight;
        return nTwo - nOne;
    }
};

TEST_F(Text, CharacterCellIsOfTheFixedPitchFont)
{
    int nCell = CellWidth();
    EXPECT_GT(nCell, 2);
    EXPECT_LT(nCell, kCell);
    /* Fixed pitch: a narrow letter takes the same cell as a wide one. */
    int nNarrow = BoundsOf(Drawn(20, 20, "iM")).nRight - BoundsOf(Drawn(20, 20, "M")).nRight;
    EXPECT_EQ(nCell, nNarrow);
}

/* ---- what is drawn ---- */

TEST_F(Text, FormatWithoutConversionsDrawsItsOwnText)
{
    int nCell = CellWidth();
    Ink a = Drawn(30, 40, "A"), b = Drawn(30, 40, "B");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_NE(a, b);

    FillBuffer(kGrey);
    EXPECT_EQ(1, HostDrawText(30, 40, "AB"));
    Ink ab = InkNow();
    EXPECT_EQ(Joined(a, Shifted(b, nCell, 0)), ab);
    /* The first line's cell starts at (x, y). */
    EXPECT_TRUE(Inside(ab, {30, 40, 30 + 2 * nCell, 40 + kCell}));
}

TEST_F(Text, DecimalConversionDrawsTheDigits)
{
    int nCell = CellWidth();
    Ink four = Drawn(100, 200, "4"), two = Drawn(100, 200, "2");
    ASSERT_NE(four, two);

    FillBuffer(kGrey);
    EXPECT_EQ(1, HostDrawText(100, 200, "%d", 42));
    Ink drawn = InkNow();
    EXPECT_EQ(Joined(four, Shifted(two, nCell, 0)), drawn);
    EXPECT_TRUE(Inside(drawn, {100, 200, 100 + 2 * nCell, 200 + kCell}));
}

TEST_F(Text, ConversionsTakeTheirArgumentsInOrder)
{
    Ink expected = Drawn(10, 10, "x=-7 id=ab 00FF 'q'");
    FillBuffer(kGrey);
    EXPECT_EQ(1, HostDrawText(10, 10, "x=%d id=%s %04X '%c'", -7, "ab", 255, 'q'));
    EXPECT_EQ(expected, InkNow());
}

/* Over a mid-grey patch the text writes only its strokes: the patch shows through the gaps
 * and nothing around it changes. */
TEST_F(Text, PixelsBetweenStrokesKeepTheirValues)
{
    const BYTE kSentinel = 0x5A;
    const Box patch = {50, 60, 110, 85};
    int nWidth = Width(), nHeight = Height();
    FillBuffer(kSentinel);
    BYTE* pb = Buffer();
    for (int y = patch.nTop; y < patch.nBottom; y++)
        for (int x = patch.nLeft; x < patch.nRight; x++)
            pb[y * nWidth + x] = kGrey;

    EXPECT_EQ(1, HostDrawText(55, 65, "H0#@"));

    int nStrokes = 0, nGaps = 0;
    Ink strokes;
    for (int y = 0; y < nHeight; y++)
        for (int x = 0; x < nWidth; x++) {
            BYTE b = pb[y * nWidth + x];
            bool bInPatch = x >= patch.nLeft && x < patch.nRight && y >= patch.nTop &&
                            y < patch.nBottom;
            if (!bInPatch) {
                ASSERT_EQ(kSentinel, b) << x << "," << y;
            } else if (b == kWhite) {
                nStrokes++;
                strokes.insert({x, y});
            } else {
                ASSERT_EQ(kGrey, b) << x << "," << y;
            }
        }
    ASSERT_GT(nStrokes, 0);
    Box box = BoundsOf(strokes);
    for (int y = box.nTop; y < box.nBottom; y++)
        for (int x = box.nLeft; x < box.nRight; x++)
            nGaps += pb[y * nWidth + x] == kGrey;
    EXPECT_GT(nGaps, nStrokes / 4) << "the cells look filled, not stroked";
}

struct BreakCase {
    const char* pszName;
    const char* pszText;
    int nLinesDown;     /* of the second part, in cells */
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.pszName; }

const BreakCase kBreaks[] = {
    {"LF", "AB\nCD", 1},
    {"CRLF", "AB\r\nCD", 1},
    {"TwoLF", "AB\n\nCD", 2},   /* an empty line between */
};

class LineBreaks : public Text, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LineBreaks, NextLineIsCellsLowerAtTheSameX)
{
    const BreakCase& c = GetParam();
    Ink first = Drawn(70, 30, "AB"), second = Drawn(70, 30, "CD");
    EXPECT_EQ(Joined(first, Shifted(second, 0, c.nLinesDown * kCell)), Drawn(70, 30, c.pszText));
}

INSTANTIATE_TEST_SUITE_P(All, LineBreaks, ::testing::ValuesIn(kBreaks),
                         [](const ::testing::TestParamInfo<BreakCase>& i) {
                             return std::string(i.param.pszName);
                         });

TEST_F(Text, NoWrappingAtTheBufferEdge)
{
    /* A line longer than the buffer is cut, not carried on to the next line. */
    std::string line(Width() / 3, 'W');
    Ink ink = Drawn(0, 100, line.c_str());
    Box box = BoundsOf(ink);
    EXPECT_GE(box.nRight, Width() - 3);
    EXPECT_TRUE(Inside(ink, {0, 100, Width(), 100 + kCell}));
}

/* ---- ampersands ---- */

TEST_F(Text, AmpersandUnderlinesTheNextCharacter)
{
    int nCell = CellWidth();
    Ink a = Drawn(40, 40, "A"), plain = Drawn(40, 40, "AB"), marked = Drawn(40, 40, "A&B");
    Ink b = Drawn(40 + nCell, 40, "B");

    /* All of A and B, and more: the mark. */
    for (const auto& p : plain)
        ASSERT_TRUE(marked.count(p)) << p.first << "," << p.second;
    Ink mark;
    for (const auto& p : marked)
        if (!plain.count(p))
            mark.insert(p);
    ASSERT_FALSE(mark.empty());

    /* One unbroken row under the letters, below their baseline yet inside the cell, and
     * under the B, not the A. */
    Box markBox = BoundsOf(mark), letters = BoundsOf(plain), boxA = BoundsOf(a),
        boxB = BoundsOf(b);
    EXPECT_EQ(markBox.nTop + 1, markBox.nBottom);
    EXPECT_EQ(size_t(markBox.nRight - markBox.nLeft), mark.size());
    EXPECT_GE(markBox.nTop, letters.nBottom);
    EXPECT_LT(markBox.nTop, 40 + kCell);
    EXPECT_GE(markBox.nRight - markBox.nLeft, 2);
    EXPECT_GE(markBox.nLeft, boxA.nLeft + (boxA.nRight - boxA.nLeft) / 2 + 1);
    EXPECT_LT(markBox.nLeft, boxB.nRight);
    EXPECT_GT(markBox.nRight, boxB.nLeft);
    EXPECT_LE(markBox.nRight, 40 + 2 * nCell);
}

TEST_F(Text, TwoAmpersandsDrawOne)
{
    int nCell = CellWidth();
    Ink amp = Drawn(40, 40, "&&");
    ASSERT_FALSE(amp.empty());
    ASSERT_NE(amp, Drawn(40, 40, "&B"));
    Ink expected = Joined(Joined(Drawn(40, 40, "A"), Shifted(amp, nCell, 0)),
                          Drawn(40 + 2 * nCell, 40, "B"));
    EXPECT_EQ(expected, Drawn(40, 40, "A&&B"));
}

/* ---- colour ---- */

/* The index is the bitmap's nearest entry to white, and the bitmap's colours are those the
 * last present loaded, not the last palette given. */
TEST_F(Text, IndexFollowsTheColourTableOfTheLastPresent)
{
    Ink before = Drawn(20, 20, "Kq");
    ASSERT_FALSE(before.empty());

    PALETTEENTRY aEntries[256];
    TestPalette(aEntries, kOtherWhite);
    Table().gdiSetPalette(aEntries);
    FillBuffer(kGrey);
    HostDrawText(20, 20, "%s", "Kq");
    EXPECT_EQ(before, InkNow(kWhite)) << "the palette reached the bitmap before a present";

    Table().gdiPresent();
    FillBuffer(kGrey);
    HostDrawText(20, 20, "%s", "Kq");
    EXPECT_EQ(before, InkNow(kOtherWhite));
}

/* ---- the 511-character area ---- */

struct CutCase {
    const char* pszName;
    int nLength;        /* of the whole formatted text */
    bool bAsFormat;     /* the text is the format itself, not a %s argument */
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.pszName; }

const CutCase kCuts[] = {
    {"Argument600", 600, false},
    {"Format600", 600, true},
    {"Argument1100", 1100, false},   /* past what the platform's formatter itself keeps */
    {"Format1100", 1100, true},
};

class Cuts : public Text, public ::testing::WithParamInterface<CutCase> {};

/* 500 line breaks take the text far above the buffer; the line after them starts with
 * character 500, so the cut after character 510 shows as the end of that line. A write past
 * the formatting area itself stops the sanitizer build. */
TEST_P(Cuts, TextIsCutAfter511Characters)
{
    const CutCase& c = GetParam();
    const int kBreaksBefore = 500, kKept = 511, nY = 20;
    std::string text(kBreaksBefore, '\n');
    while ((int)text.size() < c.nLength)
        text += char('A' + text.size() % 26);
    std::string kept = text.substr(kBreaksBefore, kKept - kBreaksBefore);
    std::string oneMore = text.substr(kBreaksBefore, kKept - kBreaksBefore + 1);

    Ink expected = Drawn(0, nY, kept.c_str());
    ASSERT_NE(expected, Drawn(0, nY, oneMore.c_str())) << "the cut would not show";

    FillBuffer(kGrey);
    int nTop = nY - kBreaksBefore * kCell;
    if (c.bAsFormat)
        EXPECT_EQ(1, HostDrawText(0, nTop, text.c_str()));
    else
        EXPECT_EQ(1, HostDrawText(0, nTop, "%s", text.c_str()));
    EXPECT_EQ(expected, InkNow());
}

INSTANTIATE_TEST_SUITE_P(All, Cuts, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<CutCase>& i) {
                             return std::string(i.param.pszName);
                         });

/* ---- clipping ---- */

/* Where the text starts: a number of half widths (heights), then cells and pixels on. */
struct EdgeCase {
    const char* pszName;
    int nHalvesX, nCellsX, nPixelsX;
    int nHalvesY, nPixelsY;
    bool bWhole;        /* nothing of it lies outside the buffer */
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.pszName; }

const EdgeCase kEdges[] = {
    {"AcrossRight", 2, -2, -2, 0, 50, false},
    {"AcrossBottom", 0, 0, 30, 2, -6, false},
    {"AcrossCorner", 2, -1, -2, 2, -4, false},
    {"LastPixels", 2, 0, -3, 2, -5, false},
    {"AcrossLeftAndTop", 0, -1, -2, 0, -3, false},
    /* A box inset by (x, y) from the far sides too would hide these two whole. */
    {"AtTheMiddle", 1, 0, 0, 1, 0, true},
    {"PastTheMiddle", 1, 3, 1, 1, 40, true},
};

class Edges : public Text, public ::testing::WithParamInterface<std::tuple<int, EdgeCase>> {};

/* Near an edge the text is what it is anywhere else, cut at the buffer's edge. */
TEST_P(Edges, TextIsClippedAtTheBufferEdgeOnly)
{
    int nMode = std::get<0>(GetParam());
    const EdgeCase& c = std::get<1>(GetParam());
    Close();
    OpenWithPalette(nMode);
    int nWidth = Width(), nHeight = Height(), nCell = CellWidth();
    int nX = c.nHalvesX * nWidth / 2 + c.nCellsX * nCell + c.nPixelsX;
    int nY = c.nHalvesY * nHeight / 2 + c.nPixelsY;
    const int kInX = 100, kInY = 100;
    Ink inside = Drawn(kInX, kInY, "WMW\nMWM");
    Ink shifted = Shifted(inside, nX - kInX, nY - kInY);
    Ink expected = InsideBuffer(shifted, nWidth, nHeight);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(c.bWhole, expected == shifted);

    EXPECT_EQ(expected, Drawn(nX, nY, "WMW\nMWM"));
}

INSTANTIATE_TEST_SUITE_P(All, Edges,
                         ::testing::Combine(::testing::Values(0, 1, 3),
                                            ::testing::ValuesIn(kEdges)),
                         [](const ::testing::TestParamInfo<std::tuple<int, EdgeCase>>& i) {
                             return "Mode" + std::to_string(std::get<0>(i.param)) +
                                    std::get<1>(i.param).pszName;
                         });

/* ---- the font's life ---- */

TEST_F(Text, SameTextAfterAModeChangeAndAfterReopening)
{
    Ink before = Drawn(30, 30, "Font 10");
    ASSERT_FALSE(before.empty());

    Table().gdiChangeDisplayMode(0, 3);
    LoadPalette(kWhite);
    EXPECT_EQ(before, Drawn(30, 30, "Font 10"));

    Close();
    OpenWithPalette(1);
    EXPECT_EQ(before, Drawn(30, 30, "Font 10"));
}

}  // namespace

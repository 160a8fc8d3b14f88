/* Text through slot 50 at coordinates anywhere in the 32-bit range: what cannot reach the back
 * buffer changes none of it, and line breaks and '&' marks far from it are placed by the same
 * arithmetic as near it, without wrapping around into it or past its ends. */
#include "HostSide.h"
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

const BYTE kSentinel = 7;
const int kCell = 10;   /* the driver's font: ascent and descent */

std::string LongLine()
{
    std::string s;
    while (s.size() < 600)
        s += "W&M";
    return s;
}

std::string ManyLines()
{
    std::string s;
    while (s.size() < 600)
        s += "&A\r\n";
    return s;
}

struct Where {
    const char* pszName;
    int nX, nY;
};

void PrintTo(const Where& w, std::ostream* os) { *os << w.pszName; }

const Where kFarAway[] = {
    {"RightEdgeOfTheRange", INT_MAX, 10},
    {"JustBeforeTheRightEdge", INT_MAX - 3, 10},
    {"LeftEdgeOfTheRange", INT_MIN, 10},
    {"JustAfterTheLeftEdge", INT_MIN + 1, 10},
    {"BottomEdgeOfTheRange", 10, INT_MAX},
    {"LinesRunPastTheBottomEdge", 10, INT_MAX - 25},
    {"TopEdgeOfTheRange", 10, INT_MIN},
    {"BothEdges", INT_MAX, INT_MAX},
    {"BothLeftEdges", INT_MIN, INT_MIN},
    {"OppositeEdges", INT_MIN, INT_MAX},
    {"FarLeft", -1000000, 10},
    {"FarAbove", 10, -1000000},
    {"PastTheRight", 1344, 10},
    {"PastTheBottom", 10, 700},
};

const char* const kTexts[] = {"Hello", "&A&&B&", "A\nB\r\nC\n\rD\n", "&\n&\r&"};

class FarAway : public DriverTest, public ::testing::WithParamInterface<Where> {};

/* Nothing of it can reach the buffer, so none of the buffer changes. */
TEST_P(FarAway, TextChangesNothing)
{
    const Where& w = GetParam();
    const std::string long1 = LongLine(), long2 = ManyLines();
    for (int nMode : {0, 3}) {
        Open(nMode);
        const size_t cb = size_t(Width()) * Height();
        for (const char* pszText : kTexts) {
            FillBuffer(kSentinel);
            EXPECT_EQ(1, HostDrawText(w.nX, w.nY, "%s", pszText));
            EXPECT_EQ(std::vector<BYTE>(cb, kSentinel), std::vector<BYTE>(Buffer(), Buffer() + cb))
                << "mode " << nMode << ", text \"" << pszText << '"';
        }
        for (const std::string* pText : {&long1, &long2}) {
            FillBuffer(kSentinel);
            EXPECT_EQ(1, HostDrawText(w.nX, w.nY, "%s", pText->c_str()));
            EXPECT_EQ(std::vector<BYTE>(cb, kSentinel), std::vector<BYTE>(Buffer(), Buffer() + cb))
                << "mode " << nMode << ", a long text";
        }
        Close();
    }
}

INSTANTIATE_TEST_SUITE_P(All, FarAway, ::testing::ValuesIn(kFarAway),
                         [](const ::testing::TestParamInfo<Where>& i) {
                             return std::string(i.param.pszName);
                         });

class Reaching : public DriverTest {
protected:
    std::vector<BYTE> Drawn(int nX, int nY, const char* pszText)
    {
        FillBuffer(kSentinel);
        EXPECT_EQ(1, HostDrawText(nX, nY, "%s", pszText));
        return std::vector<BYTE>(Buffer(), Buffer() + size_t(Width()) * Height());
    }

    int LeftmostInk(const std::vector<BYTE>& bits) const
    {
        int nLeft = INT_MAX;
        for (size_t i = 0; i < bits.size(); i++)
            if (bits[i] != kSentinel)
                nLeft = std::min(nLeft, int(i % size_t(Width())));
        return nLeft;
    }
};

/* Lines that start above the buffer land where lines started in it would, and a line that
 * starts left of it shows the part that reaches in. */
TEST_F(Reaching, LinesFromOutsideLandWhereTheyWould)
{
    Open(0);
    const std::vector<BYTE> plain = Drawn(20, 5, "A&B");
    EXPECT_NE(std::vector<BYTE>(plain.size(), kSentinel), plain);
    EXPECT_EQ(plain, Drawn(20, 5 - 3 * kCell, "x\n\ry\r\n\nA&B"));
    EXPECT_EQ(plain, Drawn(20, 5 - 50 * kCell, (std::string(50, '\n') + "A&B").c_str()));

    /* "   A&B" from three cells further left is "A&B" cut at the left edge. */
    const int nAdvance = LeftmostInk(Drawn(100, 5, " |")) - LeftmostInk(Drawn(100, 5, "|"));
    ASSERT_GT(nAdvance, 0);
    const std::vector<BYTE> cut = Drawn(-3, 5, "A&B");
    EXPECT_NE(cut, Drawn(0, 5, "A&B"));
    EXPECT_EQ(cut, Drawn(-3 - 3 * nAdvance, 5, "   A&B"));
    Close();
}

}  // namespace

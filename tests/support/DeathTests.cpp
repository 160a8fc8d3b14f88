/*
 * Turns a failed driver assertion into something gtest can check: the expected message becomes an
 * escaped pattern, and the call runs as a death test that must print it and end as
 * ExitedWithMinusOne requires. Reversed rectangles go through the same path.
 */
#include "DeathTests.h"
#include <cstring>
#include <sstream>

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
    // With both directions reversed the columns' expression and line are expected, as that check
    // comes first; {1, 5, 3, 2} passes it and fails one line later.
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
        // The table is const, so draw gets a copy it may write to.
        RECT rc = c.rc;
        ExpectAssertion({.pszName = name.c_str(), .call = [&] { draw(&rc); },
                         .pszExpr = c.pszExpr, .pszFile = pszFile, .nLine = c.nLine});
    }
}

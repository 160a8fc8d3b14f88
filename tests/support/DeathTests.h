/* The driver's way of dying as the death tests see it: a failed assertion reports one line
 * through the utility library and the process exits with -1. */
#ifndef VQ_DEATHTESTS_H
#define VQ_DEATHTESTS_H

#include <windows.h>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <gtest/gtest.h>

/* How the driver ends after a failed assertion: exit(-1). */
bool ExitedWithMinusOne(int nStatus);
/* The line TukAssertFail writes, as a death-test pattern that matches that text exactly. */
std::string AssertionReport(const char* pszExpr, const char* pszFile, int nLine);

/* A call that must fail one of the driver's assertions, and the report it must give. */
struct AssertionCase {
    const char* pszName;
    std::function<void()> call;
    const char* pszExpr;
    const char* pszFile;
    int nLine;
};
/* Runs the call in a child process: it reports exactly the case's expression, file and line,
 * then the process exits with -1. */
void ExpectAssertion(const AssertionCase& c);
inline void ExpectAssertions(std::initializer_list<AssertionCase> cases)
{
    for (const AssertionCase& c : cases)
        ExpectAssertion(c);
}
/* A rectangle operation refuses a rectangle reversed in its columns, in its rows, and in both
 * (the columns are checked first). nLine is the line of the columns' check; the rows' is the
 * next one. */
void ExpectReversedRectsAssert(const char* pszSlot, const std::function<void(RECT*)>& draw,
                               const char* pszFile, int nLine);

/* Runs the statements in a freshly started process (a driver just loaded) and passes when
 * none of their expectations failed there. */
#define IN_FRESH_PROCESS(...) \
    EXPECT_EXIT(RunAndExit([&] { __VA_ARGS__; }), ::testing::ExitedWithCode(0), "")
template <class F> void RunAndExit(F f)
{
    f();
    exit(::testing::Test::HasFailure() ? 1 : 0);
}

#endif

/* Our utility library as the driver meets it: tracked blocks, stamped log lines, readable
 * assertion reports. */
#include "HostSide.h"
#include <cstdio>
#include <cstring>
#include <regex>

// Drives the allocator, the log and the assertion report through the pointers that Tuk() hands
// out, and the leak report through the driver's own init and shutdown. Tests whose code ends the
// process run inside EXPECT_EXIT, in a child process, so the exit status and the error output can
// be matched while the test process goes on. The log test changes its environment variable in the
// test process itself and sets it again before it reads the file.
TEST(Tuk, BlocksAreUsableAndCounted)
{
    int nLive = TukLiveBlocks();
    // The request for 0 bytes must also give a non-null block that counts as live; the last size
    // is 940800 bytes.
    const unsigned aSizes[] = {0, 1, 24, 4096, 1344 * 700};
    std::vector<void*> blocks;
    for (unsigned nSize : aSizes) {
        BYTE* pb = static_cast<BYTE*>(Tuk().pfnAlloc(nSize, "gdiTest", 1, 0));
        ASSERT_NE(nullptr, pb);
        memset(pb, 0xA5, nSize);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pb) % 8);
        blocks.push_back(pb);
    }
    // Compared with the count taken at the start, since blocks from elsewhere may already be live.
    EXPECT_EQ(nLive + 5, TukLiveBlocks());
    for (void* p : blocks)
        Tuk().pfnFree(p, "gdiTest", 2, 0);
    EXPECT_EQ(nLive, TukLiveBlocks());
}

TEST(Tuk, FreeOfABlockItDoesNotHoldIsReportedAndEndsTheProcess)
{
    struct Case {
        const char* pszWhat;
        void (*pfnRun)();
        const char* pszReport;
    };
    // Static, so the lambda can name it without a capture; a capturing lambda would not convert to
    // the plain pointer pfnRun.
    static int nNotABlock;
    const Case aCases[] = {
        {.pszWhat = "foreign pointer",
         .pfnRun = [] { Tuk().pfnFree(&nNotABlock, "gdiSmack", 240, 0); },
         .pszReport = "TukFree of unknown block .* from gdiSmack, line 240"},
        {.pszWhat = "second free",
         .pfnRun =
             [] {
                 void* p = Tuk().pfnAlloc(16, "gdiCore", 85, 0);
                 Tuk().pfnFree(p, "gdiCore", 99, 0);
                 Tuk().pfnFree(p, "gdiCore", 99, 0);
             },
         .pszReport = "TukFree of unknown block .* from gdiCore, line 99"},
        {.pszWhat = "null",
         .pfnRun = [] { Tuk().pfnFree(nullptr, nullptr, 7, 0); },
         .pszReport = "TukFree of unknown block .* from \\(no file\\), line 7"},
    };
    for (const Case& c : aCases)
        EXPECT_EXIT(c.pfnRun(), ExitedWithMinusOne, c.pszReport) << c.pszWhat;
}

TEST(Tuk, LeakReportNamesFileAndLine)
{
    EXPECT_EXIT(
        {
            SetEnvVar("TUK_LEAK_REPORT", "1");
            static HostInfo info;
            static HostCallbacks callbacks;
            Table().gdiInit(&info, &callbacks);  /* never shut down */
            exit(0);
        },
        ::testing::ExitedWithCode(0), "leaked block of 24 bytes from gdiCore, line 85");
}

TEST(Tuk, NoLeakAfterAnOrderlyShutdown)
{
    EXPECT_EXIT(
        {
            SetEnvVar("TUK_LEAK_REPORT", "1");
            static HostInfo info;
            static HostCallbacks callbacks;
            Table().gdiInit(&info, &callbacks);
            Table().gdiShutdown();
            exit(0);
        },
        ::testing::ExitedWithCode(0), "0 block.s. live at exit");
}

TEST(Tuk, LogLineIsStampedAndAppendedToTheFile)
{
    std::string path = TempPath("vqgdi-tuk.log");
    // Lines are appended, so a file left by an earlier run would break the match of the whole
    // text.
    remove(path.c_str());
    SetEnvVar("TUK_LOG_FILE", path.c_str());
    Tuk().pfnLog("first line");
    Tuk().pfnLog("second line");
    SetEnvVar("TUK_LOG_FILE", "");
    Tuk().pfnLog("not in the file");
    std::string text = ReadFileText(path);
    std::regex stamped("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] first line\r?\n"
                       "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] second line\r?\n");
    // regex_match must consume the whole text, so a third line in the file fails here too.
    EXPECT_TRUE(std::regex_match(text, stamped)) << text;
    remove(path.c_str());
}

TEST(Tuk, AssertionReportIsOneReadableLine)
{
    // Status 7 is reached only if pfnAssertFail returns.
    EXPECT_EXIT(
        {
            Tuk().pfnAssertFail("pnWidth", "gdiCore", 560);
            exit(7);  /* it returns; the caller ends the process */
        },
        ::testing::ExitedWithCode(7), AssertionReport("pnWidth", "gdiCore", 560));
}

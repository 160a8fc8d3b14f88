/* The utility double: real blocks, each request and release logged with its source file and
 * line. A release of a block it never gave out ends the process, as the library does. */
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Tuk.h"
#include "TukTest.h"
#include "DoubleLog.h"

namespace {

// Serves the driver's allocations from the heap and keeps their addresses in a table, so a release
// can be checked and the blocks still held can be counted. Requests and releases go into the video
// double's log, while messages go to stderr. Running out of memory or slots ends the process.
constexpr int MAX_BLOCKS = 1024;

void* gapLive[MAX_BLOCKS];

}  // namespace

extern "C" {

void* __cdecl TukAlloc(unsigned nSize, const char* pszFile, int nLine, int nZero) noexcept
{
    // A request for 0 bytes still gets a block of its own, so null can only mean that memory ran
    // out.
    void* p = malloc(nSize ? nSize : 1);
    if (!p) {
        fprintf(stderr, "Tuk double: out of memory for %u bytes from %s, line %d\n", nSize,
                pszFile ? pszFile : "(no file)", nLine);
        exit(-1);
    }
    // The address comes last, as argument 4, so a test can match the later release to this
    // request.
    const long long an[] = {nSize, P(pszFile), nLine, nZero, P(p)};
    MovRecord(MOV_TUK_ALLOC, 5, an, pszFile);
    for (void*& q : gapLive)
        if (!q) {
            q = p;
            return p;
        }
    fprintf(stderr, "Tuk double: more than %d live blocks\n", MAX_BLOCKS);
    exit(-1);
}

void __cdecl TukFree(void* pBlock, const char* pszFile, int nLine, int nZero) noexcept
{
    const long long an[] = {P(pBlock), P(pszFile), nLine, nZero};
    MovRecord(MOV_TUK_FREE, 4, an, pszFile);
    // Empty slots are skipped, so releasing null matches nothing and ends the process below.
    for (void*& q : gapLive)
        if (q && q == pBlock) {
            free(q);
            q = nullptr;
            return;
        }
    fprintf(stderr, "Tuk double: TukFree of unknown block %p from %s, line %d\n", pBlock,
            pszFile ? pszFile : "(no file)", nLine);
    exit(-1);
}

void __cdecl TukLog(const char* pszLine) noexcept
{
    fprintf(stderr, "%s\n", pszLine ? pszLine : "");
}

void __cdecl TukAssertFail(const char* pszExpr, const char* pszFile, int nLine) noexcept
{
    fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", pszExpr, pszFile, nLine);
    // Control returns to the caller: a failed assertion is reported but does not stop the run.
    fflush(stderr);
}

int __cdecl TukLiveBlockCount(void) noexcept
{
    int n = 0;
    for (void* p : gapLive)
        n += p != nullptr;
    return n;
}

}  // extern "C"

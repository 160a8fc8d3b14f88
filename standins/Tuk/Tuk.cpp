// Our stand-in of the maker's utility library: tracked memory blocks, a stamped log and
// readable assertion reports.
//
// Environment:
//   TUK_LOG_FILE     every log line is also appended to this file
//   TUK_LEAK_REPORT  when set (and not "0"), blocks still live at exit are listed on stderr
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include "Tuk.h"
#include "TukTest.h"

namespace {

// Each block is preceded by its record; the records form a list, so a pointer handed to
// TukFree is looked up without reading the memory in front of it.
struct TukBlock {
    TukBlock* pNext;
    TukBlock* pPrev;
    unsigned nSize;
    int nLine;
    char szFile[24];
};

// Keeps the user part 16-byte aligned on both targets.
constexpr size_t TUK_HEADER_SIZE = (sizeof(TukBlock) + 15) & ~size_t{15};

constinit TukBlock* gpLiveBlocks = nullptr;  // newest first; guarded by gfLock
constinit int gnLiveBlocks = 0;              // length of that list
constinit std::atomic_flag gfLock;           // clear: nobody is walking or changing the list

// Held for one walk or change of the list; blocks are few and the work under it short.
class ListLock {
public:
    ListLock()
    {
        while (gfLock.test_and_set(std::memory_order_acquire))
            Sleep(0);
    }
    ~ListLock() { gfLock.clear(std::memory_order_release); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
};

void* UserPart(TukBlock* pBlock)
{
    return reinterpret_cast<char*>(pBlock) + TUK_HEADER_SIZE;
}

const char* FileName(const char* pszFile)
{
    return pszFile ? pszFile : "(no file)";
}

bool EnvFlag(const char* pszName)
{
    const char* pszValue = getenv(pszName);
    return pszValue && *pszValue && strcmp(pszValue, "0") != 0;
}

[[noreturn]] void Fatal()
{
    fflush(stderr);
    exit(-1);
}

void ReportLeaks()
{
    if (!EnvFlag("TUK_LEAK_REPORT"))
        return;
    const ListLock tLock;
    for (const TukBlock* pBlock = gpLiveBlocks; pBlock; pBlock = pBlock->pNext)
        fprintf(stderr, "Tuk: leaked block of %u bytes from %s, line %d\n", pBlock->nSize,
                pBlock->szFile, pBlock->nLine);
    fprintf(stderr, "Tuk: %d block(s) live at exit\n", gnLiveBlocks);
    fflush(stderr);
}

// The report runs when the process ends; registered once, when the library is loaded.
[[gnu::constructor]] void TukStart()
{
    atexit(ReportLeaks);
}

}  // namespace

void* __cdecl TukAlloc(unsigned nSize, const char* pszFile, int nLine, int nZero) noexcept
{
    // On the 32-bit target the header could push a huge size past the address space.
    auto* pBlock = nSize <= 0xFFFFFFFFu - TUK_HEADER_SIZE
                       ? static_cast<TukBlock*>(malloc(TUK_HEADER_SIZE + size_t{nSize}))
                       : nullptr;
    if (!pBlock) {
        fprintf(stderr, "Tuk: out of memory for %u bytes from %s, line %d\n", nSize,
                FileName(pszFile), nLine);
        Fatal();
    }
    pBlock->nSize = nSize;
    pBlock->nLine = nLine;
    snprintf(pBlock->szFile, sizeof pBlock->szFile, "%s", FileName(pszFile));
    const ListLock tLock;
    pBlock->pPrev = nullptr;
    pBlock->pNext = gpLiveBlocks;
    if (gpLiveBlocks)
        gpLiveBlocks->pPrev = pBlock;
    gpLiveBlocks = pBlock;
    gnLiveBlocks++;
    return UserPart(pBlock);
}

void __cdecl TukFree(void* pvBlock, const char* pszFile, int nLine, int nZero) noexcept
{
    TukBlock* pBlock;
    {
        const ListLock tLock;
        for (pBlock = gpLiveBlocks; pBlock && UserPart(pBlock) != pvBlock;
             pBlock = pBlock->pNext) {
        }
        if (pBlock) {
            (pBlock->pPrev ? pBlock->pPrev->pNext : gpLiveBlocks) = pBlock->pNext;
            if (pBlock->pNext)
                pBlock->pNext->pPrev = pBlock->pPrev;
            gnLiveBlocks--;
        }
    }
    if (!pBlock) {
        // A block we never gave out, or one given back twice: the caller is broken.
        fprintf(stderr, "Tuk: TukFree of unknown block %p from %s, line %d\n", pvBlock,
                FileName(pszFile), nLine);
        Fatal();
    }
    free(pBlock);
}

int __cdecl TukLiveBlockCount(void) noexcept
{
    const ListLock tLock;
    return gnLiveBlocks;
}

void __cdecl TukLog(const char* pszLine) noexcept
{
    char szStamp[32];
    const time_t tNow = time(nullptr);
    const tm* ptm = localtime(&tNow);
    if (!ptm || !strftime(szStamp, sizeof szStamp, "%Y-%m-%d %H:%M:%S", ptm))
        strcpy(szStamp, "(no time)");
    if (!pszLine)
        pszLine = "";
    fprintf(stderr, "[%s] %s\n", szStamp, pszLine);
    fflush(stderr);
    const char* pszPath = getenv("TUK_LOG_FILE");
    if (pszPath && *pszPath) {
        if (FILE* pFile = fopen(pszPath, "a")) {
            fprintf(pFile, "[%s] %s\n", szStamp, pszLine);
            fclose(pFile);
        }
    }
}

void __cdecl TukAssertFail(const char* pszExpr, const char* pszFile, int nLine) noexcept
{
    char szLine[512];
    snprintf(szLine, sizeof szLine, "Assertion failed: %s, file %s, line %d\n",
             pszExpr ? pszExpr : "(no expression)", FileName(pszFile), nLine);
    fputs(szLine, stderr);
    fflush(stderr);
    OutputDebugStringA(szLine);
}

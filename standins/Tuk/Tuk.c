/* Our stand-in of the maker's utility library: tracked memory blocks, a stamped log and
 * readable assertion reports.
 *
 * Environment:
 *   TUK_LOG_FILE     every log line is also appended to this file
 *   TUK_LEAK_REPORT  when set (and not "0"), blocks still live at exit are listed on stderr */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include "Tuk.h"
#include "TukTest.h"

/* Each block is preceded by its record; the records form a list, so a pointer handed to
 * TukFree is looked up without reading the memory in front of it. */
typedef struct TukBlock {
    struct TukBlock* pNext;
    struct TukBlock* pPrev;
    unsigned nSize;
    int nLine;
    char szFile[24];
} TukBlock;

/* Keeps the user part 16-byte aligned on both targets. */
#define TUK_HEADER_SIZE ((sizeof(TukBlock) + 15) & ~(size_t)15)

static TukBlock* gpLiveBlocks;
static int gnLiveBlocks;
static volatile char gbLock;

static void TukLock(void)
{
    while (__atomic_test_and_set(&gbLock, __ATOMIC_ACQUIRE))
        Sleep(0);
}

static void TukUnlock(void)
{
    __atomic_clear(&gbLock, __ATOMIC_RELEASE);
}

static void* UserPart(TukBlock* pBlock)
{
    return (char*)pBlock + TUK_HEADER_SIZE;
}

static const char* FileName(const char* pszFile)
{
    return pszFile ? pszFile : "(no file)";
}

static int EnvFlag(const char* pszName)
{
    const char* pszValue = getenv(pszName);
    return pszValue && *pszValue && strcmp(pszValue, "0") != 0;
}

static void ReportLeaks(void)
{
    TukBlock* pBlock;
    if (!EnvFlag("TUK_LEAK_REPORT"))
        return;
    TukLock();
    for (pBlock = gpLiveBlocks; pBlock; pBlock = pBlock->pNext)
        fprintf(stderr, "Tuk: leaked block of %u bytes from %s, line %d\n", pBlock->nSize,
                pBlock->szFile, pBlock->nLine);
    fprintf(stderr, "Tuk: %d block(s) live at exit\n", gnLiveBlocks);
    fflush(stderr);
    TukUnlock();
}

__attribute__((constructor)) static void TukStart(void)
{
    atexit(ReportLeaks);
}

void* __cdecl TukAlloc(unsigned nSize, const char* pszFile, int nLine, int nZero)
{
    TukBlock* pBlock;
    (void)nZero;
    /* On the 32-bit target the header could push a huge size past the address space. */
    pBlock = nSize <= 0xFFFFFFFFu - TUK_HEADER_SIZE ? malloc(TUK_HEADER_SIZE + (size_t)nSize)
                                                    : NULL;
    if (!pBlock) {
        fprintf(stderr, "Tuk: out of memory for %u bytes from %s, line %d\n", nSize,
                FileName(pszFile), nLine);
        fflush(stderr);
        exit(-1);
    }
    pBlock->nSize = nSize;
    pBlock->nLine = nLine;
    snprintf(pBlock->szFile, sizeof pBlock->szFile, "%s", FileName(pszFile));
    TukLock();
    pBlock->pPrev = NULL;
    pBlock->pNext = gpLiveBlocks;
    if (gpLiveBlocks)
        gpLiveBlocks->pPrev = pBlock;
    gpLiveBlocks = pBlock;
    gnLiveBlocks++;
    TukUnlock();
    return UserPart(pBlock);
}

void __cdecl TukFree(void* pvBlock, const char* pszFile, int nLine, int nZero)
{
    TukBlock* pBlock;
    (void)nZero;
    TukLock();
    for (pBlock = gpLiveBlocks; pBlock && UserPart(pBlock) != pvBlock; pBlock = pBlock->pNext)
        ;
    if (!pBlock) {
        TukUnlock();
        /* A block we never gave out, or one given back twice: the caller is broken. */
        fprintf(stderr, "Tuk: TukFree of unknown block %p from %s, line %d\n", pvBlock,
                FileName(pszFile), nLine);
        fflush(stderr);
        exit(-1);
    }
    if (pBlock->pPrev)
        pBlock->pPrev->pNext = pBlock->pNext;
    else
        gpLiveBlocks = pBlock->pNext;
    if (pBlock->pNext)
        pBlock->pNext->pPrev = pBlock->pPrev;
    gnLiveBlocks--;
    TukUnlock();
    free(pBlock);
}

int __cdecl TukLiveBlockCount(void)
{
    int nCount;
    TukLock();
    nCount = gnLiveBlocks;
    TukUnlock();
    return nCount;
}

void __cdecl TukLog(const char* pszLine)
{
    char szStamp[32];
    time_t tNow = time(NULL);
    const char* pszPath = getenv("TUK_LOG_FILE");
    struct tm* ptm = localtime(&tNow);
    if (!ptm || !strftime(szStamp, sizeof szStamp, "%Y-%m-%d %H:%M:%S", ptm))
        strcpy(szStamp, "(no time)");
    if (!pszLine)
        pszLine = "";
    fprintf(stderr, "[%s] %s\n", szStamp, pszLine);
    fflush(stderr);
    if (pszPath && *pszPath) {
        FILE* pFile = fopen(pszPath, "a");
        if (pFile) {
            fprintf(pFile, "[%s] %s\n", szStamp, pszLine);
            fclose(pFile);
        }
    }
}

void __cdecl TukAssertFail(const char* pszExpr, const char* pszFile, int nLine)
{
    char szLine[512];
    snprintf(szLine, sizeof szLine, "Assertion failed: %s, file %s, line %d\n",
             pszExpr ? pszExpr : "(no expression)", FileName(pszFile), nLine);
    fputs(szLine, stderr);
    fflush(stderr);
    OutputDebugStringA(szLine);
}

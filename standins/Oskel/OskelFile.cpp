/* Whole files in one block. The block is the library's: only OskelFree gives it back. */
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include "Oskel.h"

namespace {

/* Closes the file whatever path leaves the load. */
struct FileCloser {
    FILE* pFile;
    ~FileCloser() { if (pFile) fclose(pFile); }
};

}  // namespace

/* The three constants are the caller's choice of mode; every mode reads the whole file. */
extern "C" int __cdecl OskelLoadFile(int nA, const char* pszName, void** ppData, DWORD* pdwSize,
                                     int nB, int nC, int nD)
{
    (void)nA;
    (void)nB;
    (void)nC;
    (void)nD;
    if (!pszName || !ppData || !pdwSize)
        return 0;
    *ppData = nullptr;
    *pdwSize = 0;
    FileCloser tFile = {fopen(pszName, "rb")};
    if (!tFile.pFile || fseek(tFile.pFile, 0, SEEK_END) != 0)
        return 0;
    const long nLength = ftell(tFile.pFile);
    /* The size travels as 32 bits; ftell's long is 32 bits on the Windows target. */
    if (nLength < 0 || static_cast<unsigned long>(nLength) > 0xFFFFFFFEul ||
        fseek(tFile.pFile, 0, SEEK_SET) != 0)
        return 0;
    const size_t nBytes = static_cast<size_t>(nLength);
    /* An empty file still gets a block: success always hands out data. */
    void* pData = malloc(nBytes ? nBytes : 1);
    if (!pData)
        return 0;
    if (fread(pData, 1, nBytes, tFile.pFile) != nBytes) {
        free(pData);
        return 0;
    }
    *ppData = pData;
    *pdwSize = static_cast<DWORD>(nBytes);
    return 1;
}

extern "C" void __cdecl OskelFree(void* pData, const char* pszFile, int nLine, int nZero)
{
    (void)pszFile;
    (void)nLine;
    (void)nZero;
    free(pData);
}

/* The maker's file library (imported by ordinal). */
#ifndef VQ_OSKEL_H
#define VQ_OSKEL_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* C-linkage imports that load a file by name, decode an image already in memory and free a block. */
int  __cdecl OskelLoadFile(int nA, const char* pszName, void** ppData, DWORD* pdwSize, int nB,
                           int nC, int nD);                                          /* 281 */
/* Nonzero means decoded. nCapacity must cover width * height: a 10 x 10 8-bit image needs 100
   bytes, and 99 is refused. */
int  __cdecl OskelDecodeImage(int nA, const void* pData, DWORD dwSize, BYTE* pbPalette1024,
                              BYTE* pbPixels, int nCapacity, int* pnWidth, int* pnHeight,
                              int* pnBitsPerPixel);                                   /* 321 */
void __cdecl OskelFree(void* pData, const char* pszFile, int nLine, int nZero);      /* 403 */

#ifdef __cplusplus
}
#endif

#endif

/* The maker's utility library: memory, log line, assertion report (imported by ordinal). */
#ifndef VQ_TUK_H
#define VQ_TUK_H

#include <windows.h>
#include "VqNoexcept.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Returns a block of at least nSize bytes, or does not return. */
void* __cdecl TukAlloc(unsigned nSize, const char* pszFile, int nLine,
                      int nZero) VQ_NOEXCEPT;                                          /* 10042 */
void  __cdecl TukFree(void* pBlock, const char* pszFile, int nLine,
                      int nZero) VQ_NOEXCEPT;                                          /* 10043 */
void  __cdecl TukLog(const char* pszLine) VQ_NOEXCEPT;                                  /* 10029 */
void  __cdecl TukAssertFail(const char* pszExpr, const char* pszFile,
                            int nLine) VQ_NOEXCEPT;                                    /* 10023 */

#ifdef __cplusplus
}
#endif

#endif

/* What our Tuk stand-in offers beyond the real library, for tests only (named exports). */
#ifndef VQ_TUKTEST_H
#define VQ_TUKTEST_H

#include "VqNoexcept.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Number of blocks given out by TukAlloc and not yet given back. */
int __cdecl TukLiveBlockCount(void) VQ_NOEXCEPT;
typedef int (__cdecl *PFNTUKLIVEBLOCKCOUNT)(void);

#ifdef __cplusplus
}
#endif

#endif

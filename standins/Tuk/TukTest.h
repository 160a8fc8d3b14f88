/* What our Tuk stand-in offers beyond the real library, for tests only (named exports). */
#ifndef VQ_TUKTEST_H
#define VQ_TUKTEST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Number of blocks given out by TukAlloc and not yet given back. */
int __cdecl TukLiveBlockCount(void);
typedef int (__cdecl *PFNTUKLIVEBLOCKCOUNT)(void);

#ifdef __cplusplus
}
#endif

#endif

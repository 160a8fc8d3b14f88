/* Scripted doubles of the video library, the file library and the utility library. Each
 * answers as its script says and logs every call with its arguments into one log (kept by
 * the video double), so a test sees the calls of all three in the order they were made.
 * Built as smackw32.dll / Oskel.dll / Tuk.dll (and lib*.so natively) in a folder of their
 * own beside copies of the driver and the sprite library, so that the driver calls them. */
#ifndef VQ_MOVIEDOUBLES_H
#define VQ_MOVIEDOUBLES_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

enum MovOp {
    MOV_SMACK_OPEN, MOV_SMACK_TO_BUFFER, MOV_SMACK_WAIT, MOV_SMACK_DO_FRAME,
    MOV_SMACK_NEXT_FRAME, MOV_SMACK_CLOSE,
    MOV_OSKEL_LOAD_FILE, MOV_OSKEL_DECODE_IMAGE, MOV_OSKEL_FREE,
    MOV_TUK_ALLOC, MOV_TUK_FREE,
    MOV_BAD_HANDLE   /* a call with a handle or block the double never gave out, or gave back */
};

#define MOV_MAX_ARGS 10

/* Pointers are logged as their address; szText holds the file name argument, if any. */
typedef struct MovCall {
    int nOp;
    int nArgs;
    long long anArgs[MOV_MAX_ARGS];
    char szText[40];
} MovCall;

/* What the video double answers. Frame n brings palette n when pbNewPalette[n] is set: the
 * handle shows it (NewPalette, Palette) from the moment the movie stands on that frame. */
typedef struct SmackScript {
    int bOpenFails;            /* SmackOpen returns null */
    DWORD dwWidth, dwHeight, dwFrames;
    const BYTE* pbFrames;      /* dwFrames pictures of width x height; null: decode writes nothing */
    const BYTE* pbPalettes;    /* 768 bytes per frame */
    const BYTE* pbNewPalette;  /* one flag per frame; null: no frame brings a palette */
    const DWORD* pdwWaits;     /* SmackWait's results in turn, then 0 */
    int nWaits;
} SmackScript;

/* What the file double answers. */
typedef struct OskelScript {
    int nLoadResult;           /* OskelLoadFile's result */
    int bLoadNoData;           /* leave the data pointer null all the same */
    DWORD dwDataSize;          /* size of the block a load hands out */
    int nDecodeResult;
    int nWidth, nHeight, nBitsPerPixel;  /* the measures a decode sets */
    const BYTE* pbPixels;      /* written by a decode, at most nPixelBytes and the capacity */
    unsigned nPixelBytes;
    const BYTE* pbPalette;     /* 1024 bytes written by a decode, or null */
} OskelScript;

/* The video double (also keeps the log). */
void __cdecl MovRecord(int nOp, int nArgs, const long long* pnArgs, const char* pszText);
void __cdecl MovReset(void);                 /* clears the log */
int __cdecl MovCallCount(void);              /* -1 once the log overflowed */
const MovCall* __cdecl MovCalls(void);
void __cdecl MovSetSmackScript(const SmackScript* ptScript);
int __cdecl MovSmackOpenHandles(void);

/* The file double. */
void __cdecl MovSetOskelScript(const OskelScript* ptScript);
int __cdecl MovOskelLiveBlocks(void);

typedef void (__cdecl *PFNMOVRESET)(void);
typedef int (__cdecl *PFNMOVCALLCOUNT)(void);
typedef const MovCall* (__cdecl *PFNMOVCALLS)(void);
typedef void (__cdecl *PFNMOVSETSMACKSCRIPT)(const SmackScript*);
typedef int (__cdecl *PFNMOVSMACKOPENHANDLES)(void);
typedef void (__cdecl *PFNMOVSETOSKELSCRIPT)(const OskelScript*);
typedef int (__cdecl *PFNMOVOSKELLIVEBLOCKS)(void);

#ifdef __cplusplus
}
#endif

#endif

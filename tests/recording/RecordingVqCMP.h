/* A test double of the sprite library: it logs every call with all its arguments and answers
 * with scripted values. Built as VqCMP.dll (the maker's ordinals) or libVqCMP.so in a folder
 * of its own, beside copies of the driver, so that the driver under test calls it. */
#ifndef VQ_RECORDINGVQCMP_H
#define VQ_RECORDINGVQCMP_H

#include "VqNoexcept.h"

#ifdef __cplusplus
extern "C" {
#endif

enum RecOp {
    REC_NEAREST_COLOR, REC_PREPARE_CEL, REC_CEL_WIDTH, REC_CEL_HEIGHT, REC_CEL_OFFSET_X,
    REC_CEL_OFFSET_Y, REC_DRAW_CEL, REC_DRAW_CEL_CLIPPED, REC_DRAW_CEL_SHADOW, REC_DRAW_AT,
    REC_PREPARE_TILE
};

#define REC_MAX_ARGS 13

/* Pointers are logged as their address. */
typedef struct RecCall {
    int nOp;
    int nArgs;
    long long anArgs[REC_MAX_ARGS];
} RecCall;

/* What the double answers until the next script call. */
typedef struct RecScript {
    int nPrepareCel;      /* result of VqCmpPrepareCel; non-zero also stores hCel */
    void* hCel;           /* the handle stored into the CelRef's first field */
    int nWidth, nHeight, nOffsetX, nOffsetY;
    int nPrepareTile;     /* result of VqCmpPrepareTile */
    int nDrawAt;          /* result of VqCmpDrawAt */
    int nNearestColor;
} RecScript;

/* Clears the log and sets the script. */
void __cdecl RecVqCmpReset(const RecScript* ptScript) VQ_NOEXCEPT;
/* -1 once the log overflowed. */
int __cdecl RecVqCmpCallCount(void) VQ_NOEXCEPT;
const RecCall* __cdecl RecVqCmpCalls(void) VQ_NOEXCEPT;

typedef void (__cdecl *PFNRECVQCMPRESET)(const RecScript*);
typedef int (__cdecl *PFNRECVQCMPCALLCOUNT)(void);
typedef const RecCall* (__cdecl *PFNRECVQCMPCALLS)(void);

#ifdef __cplusplus
}
#endif

#endif

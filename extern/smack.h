/* The video library (imported by name, __stdcall). Only the handle fields the driver reads. */
#ifndef VQ_SMACK_H
#define VQ_SMACK_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Smack {
    DWORD Version;         /* 0 */
    DWORD Width;           /* 4 */
    DWORD Height;          /* 8 */
    DWORD Frames;          /* 12 */
    LONG  FrameTime;       /* 16: > 0 milliseconds, < 0 units of 10 us */
    BYTE  abLibrary1[84];  /* 20 */
    DWORD NewPalette;      /* 104 */
    BYTE  Palette[772];    /* 108: 256 x red, green, blue, then 4 spare bytes */
    DWORD Reserved880;     /* 880 */
    DWORD FrameNum;        /* 884: 0-based */
    BYTE  abLibrary2[56];  /* 888; the library's private state follows at 944 */
} Smack;

#define SMACKTRACKS    0xFE000u
#define SMACKAUTOEXTRA 0xFFFFFFFFu

Smack* __stdcall SmackOpen(const char* pszName, DWORD dwFlags, DWORD dwExtraBuffer);
void   __stdcall SmackToBuffer(Smack* pSmack, DWORD dwLeft, DWORD dwTop, DWORD dwPitch,
                               DWORD dwDestHeight, void* pBuffer, DWORD dwFlags);
DWORD  __stdcall SmackWait(Smack* pSmack);
DWORD  __stdcall SmackDoFrame(Smack* pSmack);
void   __stdcall SmackNextFrame(Smack* pSmack);
void   __stdcall SmackClose(Smack* pSmack);

#ifdef __cplusplus
}
#endif

#endif

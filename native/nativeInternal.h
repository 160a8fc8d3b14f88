/* Objects behind the native layer's handles. A handle is the address of one of these. */
#ifndef VQ_NATIVE_INTERNAL_H
#define VQ_NATIVE_INTERNAL_H

#include <windows.h>

/* GetObjectType's numbers, used as the type tag. */
enum { NOBJ_PALETTE = 5, NOBJ_FONT = 6, NOBJ_BITMAP = 7, NOBJ_DC = 3, NOBJ_WINDOW = 100 };

#define NATIVE_MAGIC 0x4E415456u

typedef struct NativeObject {
    unsigned uMagic;
    int nType;
} NativeObject;

typedef struct NativeBitmap {
    NativeObject hdr;
    int nWidth;
    int nHeight;
    int nPitch;
    BYTE* pbBits;        /* nHeight rows of nPitch bytes, top-down */
    RGBQUAD aColors[256];
    BYTE* pbMapping;     /* the mapping that holds pbBits between guard pages */
    size_t cbMapping;
    size_t cbSlack;      /* canary bytes before pbBits inside the first readable page */
} NativeBitmap;

typedef struct NativePalette {
    NativeObject hdr;
    int nEntries;
    PALETTEENTRY aEntries[256];
} NativePalette;

typedef struct NativeFont NativeFont;  /* text.c */

typedef struct NativeWindow {
    NativeObject hdr;
    int nWidth;
    int nHeight;
    DWORD* pdwPixels;    /* 0x00RRGGBB */
} NativeWindow;

enum { NDC_SCREEN, NDC_WINDOW, NDC_MEMORY };

typedef struct NativeDC {
    NativeObject hdr;
    int nKind;
    NativeWindow* pWindow;   /* NDC_WINDOW */
    NativeBitmap* pBitmap;   /* NDC_MEMORY: the selected bitmap, or null */
    NativeFont* pFont;
    NativePalette* pPalette;
    COLORREF crText;
    COLORREF crBk;
    int nBkMode;
} NativeDC;

/* Stops the process: the layer was asked for something it does not do. */
void NativeUnsupported(const char* pszCall, const char* pszWhat);

NativeDC* NativeToDC(HDC hdc, const char* pszCall);
NativeDC* NativeNewDC(int nKind);
void NativeFreeDC(NativeDC* pdc);
/* A zeroed object of cb bytes with its header filled in; stops when memory runs out. */
void* NativeAllocObject(size_t cb, int nType);
/* The object's type tag, or 0 when the handle is none of the layer's. */
int NativeObjectType(HGDIOBJ h);
/* Marks a deleted object dead and frees it some deletions later. */
void NativeRetireObject(void* pObject);

/* text.c */
void NativeDeleteFont(NativeFont* pFont);

#endif

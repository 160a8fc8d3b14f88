/* The subset of <windows.h> that the driver, the stand-ins and the host use, for the native
 * build. Only what is called is declared; an argument the layer does not support stops the
 * process with a message instead of succeeding silently. */
#ifndef VQ_NATIVE_WINDOWS_H
#define VQ_NATIVE_WINDOWS_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Calling conventions are the platform's own here. */
#define __cdecl
#define __stdcall
#define WINAPI
#define CALLBACK
#define APIENTRY

/* LONG and DWORD are exactly 32 bits wide, even where the platform's own long has 64, so the
   bitmap structures below keep their fixed layout. */
typedef uint8_t  BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t  LONG;
typedef int32_t  BOOL;
typedef int      INT;
typedef unsigned UINT;
typedef char     CHAR;
typedef char*       LPSTR;
typedef const char* LPCSTR;
typedef void*       LPVOID;
typedef const void* LPCVOID;
typedef DWORD       COLORREF;
typedef BYTE*       LPBYTE;
typedef uintptr_t   UINT_PTR;

#define TRUE  1
#define FALSE 0

typedef void* HANDLE;
/* Each handle type points to its own incomplete struct, so C++ refuses an HDC where an HBITMAP is
   wanted. */
typedef struct HWND__*      HWND;
typedef struct HDC__*       HDC;
typedef struct HBITMAP__*   HBITMAP;
typedef struct HPALETTE__*  HPALETTE;
typedef struct HFONT__*     HFONT;
typedef struct HINSTANCE__* HINSTANCE;
typedef void*               HGDIOBJ;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY;

/* Variable length: CreatePalette copies palNumEntries entries from palPalEntry, so 256 colours
   take 4 + 256 * 4 = 1028 bytes. */
typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE;

/* Blue comes first, the reverse of PALETTEENTRY, so entries must be converted field by field and
   not copied whole. */
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

/* CreateDIBSection wants a negative biHeight, which means top-down rows, and pads each row to 4
   bytes: width 5 and height -3 give a pitch of 8 and 24 bytes of pixels. */
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG  biWidth;
    LONG  biHeight;
    WORD  biPlanes;
    WORD  biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG  biXPelsPerMeter;
    LONG  biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;

/* CreateDIBSection always reads 256 colours, so the caller must supply 40 + 1024 bytes; this
   struct alone holds one colour. */
typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

/* The 32-bit host's critical section is 24 bytes; ours keeps that size and holds its
 * lock elsewhere. */
typedef struct _RTL_CRITICAL_SECTION {
    /* Null while there is no lock; entering or leaving then stops the process. */
    void* pLock;
    BYTE  abReserved[24 - sizeof(void*)];
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

/* Red is in the low byte, unlike window pixels: 0x00123456 there becomes 0x00563412 here. The BYTE
   casts drop higher bits, so GetPixel can pass shifted values unmasked. */
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

#define BI_RGB          0
#define DIB_RGB_COLORS  0
#define SRCCOPY         0x00CC0020u
#define TRANSPARENT     1
#define OPAQUE          2
#define FW_NORMAL       400
#define ANSI_CHARSET    0
#define FIXED_PITCH     1
/* RGB leaves the top byte zero, so no colour equals this. */
#define CLR_INVALID     0xFFFFFFFFu
#define GR_GDIOBJECTS   0

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH  2
#define DLL_THREAD_DETACH  3

/* kernel */
void WINAPI InitializeCriticalSection(CRITICAL_SECTION* pcs);
void WINAPI DeleteCriticalSection(CRITICAL_SECTION* pcs);
/* The owner may enter again, and must leave once for each entry. */
void WINAPI EnterCriticalSection(CRITICAL_SECTION* pcs);
void WINAPI LeaveCriticalSection(CRITICAL_SECTION* pcs);
void WINAPI OutputDebugStringA(LPCSTR pszText);
void WINAPI Sleep(DWORD dwMilliseconds);
/* Wraps after about 49.7 days, so take differences in unsigned arithmetic: 0x10 - 0xFFFFFFF0 is 32
   ms. */
DWORD WINAPI GetTickCount(void);
HANDLE WINAPI GetCurrentProcess(void);

/* user */
HDC  WINAPI GetDC(HWND hWnd);
int  WINAPI ReleaseDC(HWND hWnd, HDC hdc);
BOOL WINAPI SetRect(RECT* prc, int nLeft, int nTop, int nRight, int nBottom);
int  WINAPI wvsprintfA(LPSTR pszOut, LPCSTR pszFormat, va_list args);
int  WINAPI wsprintfA(LPSTR pszOut, LPCSTR pszFormat, ...);
int  WINAPI DrawTextA(HDC hdc, LPCSTR pszText, int nCount, RECT* prc, UINT uFormat);
DWORD WINAPI GetGuiResources(HANDLE hProcess, DWORD uFlags);

/* gdi */
HBITMAP  WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT uUsage, void** ppvBits,
                                 HANDLE hSection, DWORD dwOffset);
HDC      WINAPI CreateCompatibleDC(HDC hdc);
BOOL     WINAPI DeleteDC(HDC hdc);
/* A new device context has nothing selected, so the first successful selection of a kind also
   returns null. */
HGDIOBJ  WINAPI SelectObject(HDC hdc, HGDIOBJ hObject);
BOOL     WINAPI DeleteObject(HGDIOBJ hObject);
/* Clamped at entry 256: a start of 250 with a count of 10 sets and returns 6. Pixels already
   copied to a window keep their old colours. */
UINT     WINAPI SetDIBColorTable(HDC hdc, UINT uStart, UINT uCount, const RGBQUAD* pColors);
HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
UINT     WINAPI SetPaletteEntries(HPALETTE hpal, UINT uStart, UINT uCount,
                                  const PALETTEENTRY* pEntries);
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL bForceBackground);
UINT     WINAPI RealizePalette(HDC hdc);
/* At nX = -3, a copy 10 wide from a large enough bitmap into a window 4 wide moves columns 3 to 6
   only. */
BOOL     WINAPI BitBlt(HDC hdcDest, int nX, int nY, int nWidth, int nHeight, HDC hdcSrc,
                       int nSrcX, int nSrcY, DWORD dwRop);
BOOL     WINAPI GdiFlush(void);
COLORREF WINAPI GetPixel(HDC hdc, int nX, int nY);

/* text */
HFONT    WINAPI CreateFontA(int nHeight, int nWidth, int nEscapement, int nOrientation,
                            int nWeight, DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut,
                            DWORD dwCharSet, DWORD dwOutPrecision, DWORD dwClipPrecision,
                            DWORD dwQuality, DWORD dwPitchAndFamily, LPCSTR pszFaceName);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF cr);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF cr);
int      WINAPI SetBkMode(HDC hdc, int nMode);

#ifdef __cplusplus
}
#endif

#endif

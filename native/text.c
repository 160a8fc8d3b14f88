/* Fonts, text colours and text drawing for the native layer. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "nativeInternal.h"

struct NativeFont {
    NativeObject hdr;
    int nHeight;
    char szFace[32];
};

HFONT WINAPI CreateFontA(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD dwCharSet,
                         DWORD dwOutPrecision, DWORD dwClipPrecision, DWORD dwQuality,
                         DWORD dwPitchAndFamily, LPCSTR pszFaceName)
{
    NativeFont* pFont = calloc(1, sizeof *pFont);
    (void)nWidth; (void)nEscapement; (void)nOrientation; (void)nWeight; (void)bItalic;
    (void)bUnderline; (void)bStrikeOut; (void)dwCharSet; (void)dwOutPrecision;
    (void)dwClipPrecision; (void)dwQuality; (void)dwPitchAndFamily;
    pFont->hdr.uMagic = NATIVE_MAGIC;
    pFont->hdr.nType = NOBJ_FONT;
    pFont->nHeight = nHeight;
    snprintf(pFont->szFace, sizeof pFont->szFace, "%s", pszFaceName ? pszFaceName : "");
    return (HFONT)pFont;
}

void NativeDeleteFont(NativeFont* pFont)
{
    pFont->hdr.uMagic = 0;
    free(pFont);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF cr)
{
    NativeDC* pdc = NativeToDC(hdc, "SetTextColor");
    COLORREF crOld = pdc->crText;
    pdc->crText = cr;
    return crOld;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF cr)
{
    NativeDC* pdc = NativeToDC(hdc, "SetBkColor");
    COLORREF crOld = pdc->crBk;
    pdc->crBk = cr;
    return crOld;
}

int WINAPI SetBkMode(HDC hdc, int nMode)
{
    NativeDC* pdc = NativeToDC(hdc, "SetBkMode");
    int nOld = pdc->nBkMode;
    pdc->nBkMode = nMode;
    return nOld;
}

int WINAPI wvsprintfA(LPSTR pszOut, LPCSTR pszFormat, va_list args)
{
    int n = vsnprintf(pszOut, 1024, pszFormat, args);
    return n > 1023 ? 1023 : n;
}

int WINAPI wsprintfA(LPSTR pszOut, LPCSTR pszFormat, ...)
{
    va_list args;
    int n;
    va_start(args, pszFormat);
    n = wvsprintfA(pszOut, pszFormat, args);
    va_end(args);
    return n;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR pszText, int nCount, RECT* prc, UINT uFormat)
{
    (void)hdc; (void)pszText; (void)nCount; (void)prc; (void)uFormat;
    NativeUnsupported("DrawTextA", "drawing yet");
    return 0;
}

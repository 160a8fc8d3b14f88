/* Primitive drawing: rectangle fills, lines and outlines, all clipped to the back buffer. */
#include <windows.h>
#include <string.h>
#include "gdiInternal.h"

static const char gszEngine[] = "gdiEngine";

void __cdecl gdiFillRect(RECT* prc, int nColor)
{
    (void)prc; (void)nColor; (void)gszEngine;
}

void __cdecl gdiFillSquareAt(const POINT* ppt, int nSize, int nColor)
{
    (void)ppt; (void)nSize; (void)nColor;
}

void __cdecl gdiFillRectMode(int nX1, int nY1, int nX2, int nY2, int nColor, int nDrawMode)
{
    (void)nX1; (void)nY1; (void)nX2; (void)nY2; (void)nColor; (void)nDrawMode;
}

void __cdecl gdiFillRectAlpha(int nX1, int nY1, int nX2, int nY2, int nColor, int nAlpha)
{
    (void)nX1; (void)nY1; (void)nX2; (void)nY2; (void)nColor; (void)nAlpha;
}

void __cdecl gdiDrawLine(int nX1, int nY1, int nX2, int nY2, int nColor, int nIgnored)
{
    (void)nX1; (void)nY1; (void)nX2; (void)nY2; (void)nColor; (void)nIgnored;
}

void __cdecl gdiDrawDiamond(const RECT* prc, int nColor)
{
    (void)prc; (void)nColor;
}

void __cdecl gdiDrawBox(const RECT* prc, int nColor)
{
    (void)prc; (void)nColor;
}

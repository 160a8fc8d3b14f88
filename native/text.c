/* Fonts, text colours and text drawing for the native layer: the face fontconfig matches,
 * rendered by FreeType in monochrome, drawn into 8-bit bitmaps by colour-table index. */
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>
#include "nativeInternal.h"

typedef struct NativeGlyph {
    BOOL bLoaded;
    int nAdvance;
    int nLeft;          /* ink's left column, from the pen */
    int nTop;           /* ink's top row, upwards from the baseline */
    int nWidth;
    int nRows;
    BYTE* pbInk;        /* nRows rows of nWidth bytes, nonzero where the glyph has ink */
} NativeGlyph;

struct NativeFont {
    NativeObject hdr;
    FT_Face face;
    int nAscent;
    int nDescent;       /* nAscent + nDescent: the cell height, one line */
    NativeGlyph aGlyphs[256];
};

static FT_Library gftLibrary;
static pthread_once_t gOnceFonts = PTHREAD_ONCE_INIT;

/* Present only in builds with the leak checker. fontconfig leaves a few bytes of its parsed
 * configuration unreachable, once per process; they are the library's, not ours. */
void __lsan_disable(void) __attribute__((weak));
void __lsan_enable(void) __attribute__((weak));

static void StartFonts(void)
{
    if (FT_Init_FreeType(&gftLibrary))
        NativeUnsupported("CreateFontA", "a system without a working FreeType");
    if (__lsan_disable)
        __lsan_disable();
    if (!FcInit())
        NativeUnsupported("CreateFontA", "a system without a fontconfig configuration");
    if (__lsan_enable)
        __lsan_enable();
}

/* The ANSI code page's characters 0x80 to 0x9F; the rest of its upper half is Latin-1. */
static const WORD gawAnsiHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

static FT_ULong AnsiToUnicode(BYTE b)
{
    return b >= 0x80 && b < 0xA0 ? gawAnsiHigh[b - 0x80] : b;
}

/* The first fixed-pitch face in fontconfig's order of preference for the family. */
static FT_Face OpenFixedPitchFace(const char* pszFamily)
{
    FcPattern* pPattern = FcPatternCreate();
    FcFontSet* pSet;
    FcResult result;
    FT_Face face = NULL;
    int i;

    FcPatternAddString(pPattern, FC_FAMILY, (const FcChar8*)pszFamily);
    FcPatternAddInteger(pPattern, FC_SPACING, FC_MONO);
    FcPatternAddInteger(pPattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pPattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pPattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(NULL, pPattern, FcMatchPattern);
    FcDefaultSubstitute(pPattern);
    pSet = FcFontSort(NULL, pPattern, FcFalse, NULL, &result);
    for (i = 0; pSet && i < pSet->nfont && !face; i++) {
        FcChar8* pszFile;
        int nSpacing, nIndex;
        FcBool bScalable;
        if (FcPatternGetInteger(pSet->fonts[i], FC_SPACING, 0, &nSpacing) != FcResultMatch ||
            nSpacing < FC_MONO)
            continue;
        if (FcPatternGetBool(pSet->fonts[i], FC_SCALABLE, 0, &bScalable) != FcResultMatch ||
            !bScalable)
            continue;
        if (FcPatternGetString(pSet->fonts[i], FC_FILE, 0, &pszFile) != FcResultMatch)
            continue;
        if (FcPatternGetInteger(pSet->fonts[i], FC_INDEX, 0, &nIndex) != FcResultMatch)
            nIndex = 0;
        if (FT_New_Face(gftLibrary, (const char*)pszFile, nIndex, &face))
            face = NULL;
    }
    if (pSet)
        FcFontSetDestroy(pSet);
    FcPatternDestroy(pPattern);
    return face;
}

static int ScaleRounded(long nUnits, int nPpem, int nUnitsPerEm)
{
    return (int)((nUnits * nPpem + nUnitsPerEm / 2) / nUnitsPerEm);
}

/* A positive height is the cell height, internal leading included: the largest pixel size
 * whose ascent and descent, each rounded, together fit it. The face's Windows metrics are
 * the ones the platform measures the cell by. */
static void SizeFaceToCell(NativeFont* pFont, int nCellHeight)
{
    FT_Face face = pFont->face;
    const TT_OS2* pOs2 = FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    long nAscentUnits = face->ascender, nDescentUnits = -face->descender;
    int nPpem;

    if (pOs2 && pOs2->version != 0xFFFF && pOs2->usWinAscent + pOs2->usWinDescent > 0) {
        nAscentUnits = pOs2->usWinAscent;
        nDescentUnits = pOs2->usWinDescent;
    }
    if (nAscentUnits + nDescentUnits <= 0)
        NativeUnsupported("CreateFontA", "a face without vertical metrics");
    nPpem = ScaleRounded(face->units_per_EM, nCellHeight, (int)(nAscentUnits + nDescentUnits)) + 1;
    for (; nPpem > 1; nPpem--) {
        int nAscent = ScaleRounded(nAscentUnits, nPpem, face->units_per_EM);
        int nDescent = ScaleRounded(nDescentUnits, nPpem, face->units_per_EM);
        if (nAscent + nDescent <= nCellHeight)
            break;
    }
    pFont->nAscent = ScaleRounded(nAscentUnits, nPpem, face->units_per_EM);
    pFont->nDescent = ScaleRounded(nDescentUnits, nPpem, face->units_per_EM);
    if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)nPpem))
        NativeUnsupported("CreateFontA", "a face that cannot be scaled to this height");
}

/* Only the driver's font description: a cell height, normal weight, ANSI, fixed pitch. */
HFONT WINAPI CreateFontA(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD dwCharSet,
                         DWORD dwOutPrecision, DWORD dwClipPrecision, DWORD dwQuality,
                         DWORD dwPitchAndFamily, LPCSTR pszFaceName)
{
    NativeFont* pFont;

    if (nHeight <= 0)
        NativeUnsupported("CreateFontA", "heights other than a positive cell height");
    if (nWidth || nEscapement || nOrientation)
        NativeUnsupported("CreateFontA", "a given width, escapement or orientation");
    if (nWeight != FW_NORMAL || bItalic || bUnderline || bStrikeOut)
        NativeUnsupported("CreateFontA", "weights other than normal, italic, underline or "
                                         "strike-out");
    if (dwCharSet != ANSI_CHARSET || dwOutPrecision || dwClipPrecision || dwQuality)
        NativeUnsupported("CreateFontA", "character sets other than ANSI or precisions and "
                                         "qualities other than the defaults");
    if ((dwPitchAndFamily & 3) != FIXED_PITCH)
        NativeUnsupported("CreateFontA", "pitches other than fixed");
    if (!pszFaceName || !*pszFaceName)
        NativeUnsupported("CreateFontA", "a font without a face name");

    pthread_once(&gOnceFonts, StartFonts);
    pFont = NativeAllocObject(sizeof *pFont, NOBJ_FONT);
    pFont->face = OpenFixedPitchFace(pszFaceName);
    if (!pFont->face)
        NativeUnsupported("CreateFontA", "a system without a scalable fixed-pitch font");
    if (FT_Select_Charmap(pFont->face, FT_ENCODING_UNICODE))
        NativeUnsupported("CreateFontA", "a face without a Unicode character map");
    SizeFaceToCell(pFont, nHeight);
    return (HFONT)pFont;
}

void NativeDeleteFont(NativeFont* pFont)
{
    int i;
    for (i = 0; i < 256; i++)
        free(pFont->aGlyphs[i].pbInk);
    FT_Done_Face(pFont->face);
    pFont->face = NULL;
    NativeRetireObject(pFont);
}

/* Renders a character once, in monochrome, and keeps its ink. */
static const NativeGlyph* GlyphOf(NativeFont* pFont, BYTE bChar)
{
    NativeGlyph* pg = &pFont->aGlyphs[bChar];
    FT_GlyphSlot slot;
    const FT_Bitmap* pBitmap;
    unsigned x, y;

    if (pg->bLoaded)
        return pg;
    if (FT_Load_Char(pFont->face, AnsiToUnicode(bChar), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
        NativeUnsupported("DrawTextA", "a character the face cannot render");
    slot = pFont->face->glyph;
    pBitmap = &slot->bitmap;
    if (pBitmap->pixel_mode != FT_PIXEL_MODE_MONO && pBitmap->rows && pBitmap->width)
        NativeUnsupported("DrawTextA", "glyphs that do not render in monochrome");
    pg->nAdvance = (int)((slot->advance.x + 32) >> 6);
    pg->nLeft = slot->bitmap_left;
    pg->nTop = slot->bitmap_top;
    pg->nWidth = (int)pBitmap->width;
    pg->nRows = (int)pBitmap->rows;
    if (pg->nWidth && pg->nRows) {
        pg->pbInk = malloc((size_t)pg->nWidth * (size_t)pg->nRows);
        if (!pg->pbInk)
            NativeUnsupported("DrawTextA", "running out of memory");
        for (y = 0; y < pBitmap->rows; y++) {
            const BYTE* pbRow = pBitmap->buffer + (ptrdiff_t)y * pBitmap->pitch;
            for (x = 0; x < pBitmap->width; x++)
                pg->pbInk[y * pBitmap->width + x] = (pbRow[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    pg->bLoaded = TRUE;
    return pg;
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
    if (nMode != TRANSPARENT && nMode != OPAQUE)
        NativeUnsupported("SetBkMode", "modes other than TRANSPARENT and OPAQUE");
    pdc->nBkMode = nMode;
    return nOld;
}

/* The colour-table entry nearest to the colour; the first of equally near ones. */
static BYTE NearestIndex(const RGBQUAD* pColors, COLORREF cr)
{
    int nBest = 0, i;
    long nBestDistance = -1;
    for (i = 0; i < 256; i++) {
        long dr = (long)pColors[i].rgbRed - GetRValue(cr);
        long dg = (long)pColors[i].rgbGreen - GetGValue(cr);
        long db = (long)pColors[i].rgbBlue - GetBValue(cr);
        long nDistance = dr * dr + dg * dg + db * db;
        if (nBestDistance < 0 || nDistance < nBestDistance) {
            nBest = i;
            nBestDistance = nDistance;
        }
    }
    return (BYTE)nBest;
}

/* Where text may land: the rectangle within the bitmap, right and bottom exclusive. */
typedef struct TextTarget {
    NativeBitmap* pbm;
    RECT rcClip;
    BYTE bIndex;
} TextTarget;

static void PutInk(const TextTarget* pt, const NativeGlyph* pg, int nX, int nBaseline)
{
    int x0 = nX + pg->nLeft, y0 = nBaseline - pg->nTop, x, y;
    int xFrom = x0 < pt->rcClip.left ? pt->rcClip.left - x0 : 0;
    int xTo = x0 + pg->nWidth > pt->rcClip.right ? pt->rcClip.right - x0 : pg->nWidth;
    int yFrom = y0 < pt->rcClip.top ? pt->rcClip.top - y0 : 0;
    int yTo = y0 + pg->nRows > pt->rcClip.bottom ? pt->rcClip.bottom - y0 : pg->nRows;

    if (xFrom >= xTo)
        return;
    for (y = yFrom; y < yTo; y++) {
        const BYTE* pbInk = pg->pbInk + (size_t)y * pg->nWidth + xFrom;
        BYTE* pbDst = pt->pbm->pbBits + (size_t)(y0 + y) * pt->pbm->nPitch + (x0 + xFrom);
        for (x = 0; x < xTo - xFrom; x++) {
            if (pbInk[x])
                pbDst[x] = pt->bIndex;
        }
    }
}

/* The mark under a prefixed character: one row just under the baseline, across the
 * character's cell but its last column. */
static void PutUnderline(const TextTarget* pt, int nX, int nWidth, int nRow)
{
    int x0 = nX > pt->rcClip.left ? nX : pt->rcClip.left;
    int x1 = nX + nWidth - 1 < pt->rcClip.right ? nX + nWidth - 1 : pt->rcClip.right;
    if (nRow < pt->rcClip.top || nRow >= pt->rcClip.bottom || x0 >= x1)
        return;
    memset(pt->pbm->pbBits + (size_t)nRow * pt->pbm->nPitch + x0, pt->bIndex, (size_t)(x1 - x0));
}

static BOOL IsLineBreak(char ch)
{
    return ch == '\r' || ch == '\n';
}

/* Format options 0 only: lines from the rectangle's top-left, one cell apart, broken at CR,
 * LF, CR LF or LF CR; no wrapping and no tab stops; '&' underlines the next character and
 * "&&" draws one; nothing lands outside the rectangle or the bitmap. Returns the height of
 * the lines. */
int WINAPI DrawTextA(HDC hdc, LPCSTR pszText, int nCount, RECT* prc, UINT uFormat)
{
    NativeDC* pdc = NativeToDC(hdc, "DrawTextA");
    NativeFont* pFont = pdc->pFont;
    TextTarget t;
    int nCell, nLines = 1, nX, nTop, i;

    if (uFormat != 0)
        NativeUnsupported("DrawTextA", "format options other than 0");
    if (nCount < -1 || !prc || (!pszText && nCount))
        NativeUnsupported("DrawTextA", "counts below -1 or a missing text or rectangle");
    if (pdc->nKind != NDC_MEMORY || NativeObjectType(pdc->pBitmap) != NOBJ_BITMAP)
        NativeUnsupported("DrawTextA", "device contexts without a live bitmap selected");
    if (NativeObjectType(pFont) != NOBJ_FONT)
        NativeUnsupported("DrawTextA", "device contexts without a live font selected");
    if (pdc->nBkMode != TRANSPARENT)
        NativeUnsupported("DrawTextA", "an opaque background");
    if (pdc->crText >> 24)
        NativeUnsupported("DrawTextA", "palette-relative text colours");

    if (nCount == -1)
        nCount = (int)strlen(pszText);
    t.pbm = pdc->pBitmap;
    t.rcClip.left = prc->left > 0 ? prc->left : 0;
    t.rcClip.top = prc->top > 0 ? prc->top : 0;
    t.rcClip.right = prc->right < t.pbm->nWidth ? prc->right : t.pbm->nWidth;
    t.rcClip.bottom = prc->bottom < t.pbm->nHeight ? prc->bottom : t.pbm->nHeight;
    t.bIndex = NearestIndex(t.pbm->aColors, pdc->crText);
    nCell = pFont->nAscent + pFont->nDescent;

    nX = prc->left;
    nTop = prc->top;
    for (i = 0; i < nCount;) {
        const NativeGlyph* pg;
        BOOL bUnderline = FALSE;
        char ch = pszText[i++];

        if (IsLineBreak(ch)) {
            if (i < nCount && IsLineBreak(pszText[i]) && pszText[i] != ch)
                i++;
            nX = prc->left;
            nTop += nCell;
            nLines++;
            continue;
        }
        if (ch == '&' && i < nCount) {
            ch = pszText[i++];
            bUnderline = ch != '&';
            if (IsLineBreak(ch)) {
                i--;
                continue;
            }
        }
        pg = GlyphOf(pFont, (BYTE)ch);
        PutInk(&t, pg, nX, nTop + pFont->nAscent);
        if (bUnderline)
            PutUnderline(&t, nX, pg->nAdvance, nTop + pFont->nAscent + 1);
        nX += pg->nAdvance;
    }
    return nLines * nCell;
}

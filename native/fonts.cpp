// Font matching: CreateFontA finds the face, sizes it to the cell, and renders glyphs on
// first use.
#include "fonts.h"
#include <cstdint>
#include <mutex>
#include <new>
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>
#include "ansi.h"

// Present only in builds with the leak checker. fontconfig leaves a few bytes of its parsed
// configuration unreachable, once per process; they are the library's, not ours.
extern "C" void __lsan_disable(void) __attribute__((weak));
// Both are weak, so their addresses are null when no leak checker is linked in; StartFonts tests
// each before calling it.
extern "C" void __lsan_enable(void) __attribute__((weak));

namespace {

constinit FT_Library gftLibrary = nullptr;
// Makes the first CreateFontA run StartFonts, while other threads arriving meanwhile wait for it
// to finish.
constinit std::once_flag gOnceFonts;
// FreeType's faces and glyph slots are not for two threads at once.
constinit std::mutex gmxFaces;

// The leak checker is switched off only around FcInit, so leaks elsewhere are still reported.
void StartFonts()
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

struct PatternDestroyer {
    // Lets unique_ptr release the pattern on each return path of OpenFixedPitchFace.
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDestroyer {
    void operator()(FcFontSet* p) const { FcFontSetDestroy(p); }
};

// The first scalable fixed-pitch face in fontconfig's order of preference for the family.
FacePtr OpenFixedPitchFace(const char* pszFamily)
{
    std::unique_ptr<FcPattern, PatternDestroyer> pattern(FcPatternCreate());
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(pszFamily));
    FcPatternAddInteger(pattern.get(), FC_SPACING, FC_MONO);
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // The configuration's rules go in before the library defaults, and FcFontSort expects both to
    // have been applied.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result;
    std::unique_ptr<FcFontSet, FontSetDestroyer> set(
        FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    // The sort orders fonts by closeness and does not filter them, so a proportional or bitmap
    // font can come up and each candidate has to be tested.
    for (int i = 0; set && i < set->nfont; i++) {
        FcPattern* pFont = set->fonts[i];
        FcChar8* pszFile;
        int nSpacing, nIndex;
        FcBool bScalable;
        // Character-cell fonts have a spacing value above FC_MONO and are accepted; proportional
        // and dual-width ones are not, nor are fonts that state no spacing.
        if (FcPatternGetInteger(pFont, FC_SPACING, 0, &nSpacing) != FcResultMatch ||
            nSpacing < FC_MONO)
            continue;
        if (FcPatternGetBool(pFont, FC_SCALABLE, 0, &bScalable) != FcResultMatch || !bScalable)
            continue;
        if (FcPatternGetString(pFont, FC_FILE, 0, &pszFile) != FcResultMatch)
            continue;
        // The index selects a face within a collection file; a plain font file has just face 0.
        if (FcPatternGetInteger(pFont, FC_INDEX, 0, &nIndex) != FcResultMatch)
            nIndex = 0;
        FT_Face face;
        // FT_New_Face returns 0 on success. A file it cannot open is passed over for the next
        // candidate.
        if (!FT_New_Face(gftLibrary, reinterpret_cast<const char*>(pszFile), nIndex, &face))
            return FacePtr(face);
    }
    return nullptr;
}

// Adding half the divisor rounds to the nearest whole pixel for values that are not negative. The
// product is taken in 64 bits so it cannot overflow.
int ScaleRounded(long nUnits, int nPpem, int nUnitsPerEm)
{
    return int((int64_t(nUnits) * nPpem + nUnitsPerEm / 2) / nUnitsPerEm);
}

// A positive height is the cell height, internal leading included: the largest pixel size
// whose ascent and descent, each rounded, together fit it. The face's Windows metrics are
// the ones the platform measures the cell by.
void SizeFaceToCell(NativeFont& font, int nCellHeight)
{
    FT_Face face = font.face.get();
    const auto* pOs2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType gives the descender as a negative number below the baseline; both values are kept
    // positive here.
    long nAscentUnits = face->ascender, nDescentUnits = -face->descender;
    // FreeType marks an absent OS/2 table with version 0xFFFF. Then, or when the Windows metrics
    // are zero, the face's own ascender and descender are used.
    if (pOs2 && pOs2->version != 0xFFFF && pOs2->usWinAscent + pOs2->usWinDescent > 0) {
        nAscentUnits = pOs2->usWinAscent;
        nDescentUnits = pOs2->usWinDescent;
    }
    // The sum is the divisor of the estimate below, so it must be positive.
    if (nAscentUnits + nDescentUnits <= 0)
        NativeUnsupported("CreateFontA", "a face without vertical metrics");
    // One above the estimate, so the loop can step down to the largest fit. With 2048 units per
    // em, ascent 1901, descent 483 and a cell of 16, it starts at 15, where 14 + 4 is too tall,
    // and stops at 14, where 13 + 3 fits.
    int nPpem =
        ScaleRounded(face->units_per_EM, nCellHeight, int(nAscentUnits + nDescentUnits)) + 1;
    for (; nPpem > 1; nPpem--) {
        int nAscent = ScaleRounded(nAscentUnits, nPpem, face->units_per_EM);
        int nDescent = ScaleRounded(nDescentUnits, nPpem, face->units_per_EM);
        if (nAscent + nDescent <= nCellHeight)
            break;
    }
    // Worked out again because the loop can end at size 1 without testing it.
    font.nAscent = ScaleRounded(nAscentUnits, nPpem, face->units_per_EM);
    font.nDescent = ScaleRounded(nDescentUnits, nPpem, face->units_per_EM);
    // A width of 0 means the same as the height.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(nPpem)))
        NativeUnsupported("CreateFontA", "a face that cannot be scaled to this height");
}

}  // namespace

// Only the driver's font description: a cell height, normal weight, ANSI, fixed pitch.
HFONT WINAPI CreateFontA(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD dwCharSet,
                         DWORD dwOutPrecision, DWORD dwClipPrecision, DWORD dwQuality,
                         DWORD dwPitchAndFamily, LPCSTR pszFaceName)
{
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
    // The low two bits hold the pitch; the family bits above them are ignored.
    if ((dwPitchAndFamily & 3) != FIXED_PITCH)
        NativeUnsupported("CreateFontA", "pitches other than fixed");
    if (!pszFaceName || !*pszFaceName)
        NativeUnsupported("CreateFontA", "a font without a face name");

    // Done before anything touches the FreeType library handle, which StartFonts creates.
    std::call_once(gOnceFonts, StartFonts);
    auto* pFont = new (std::nothrow) NativeFont;
    if (!pFont)
        return nullptr;
    {
        // Held from opening the face until it is sized, and released before the font is registered
        // as a handle.
        std::lock_guard lock(gmxFaces);
        pFont->face = OpenFixedPitchFace(pszFaceName);
        if (!pFont->face)
            NativeUnsupported("CreateFontA", "a system without a scalable fixed-pitch font");
        // NativeGlyphOf looks characters up by Unicode value, so the face must have this map
        // selected.
        if (FT_Select_Charmap(pFont->face.get(), FT_ENCODING_UNICODE))
            NativeUnsupported("CreateFontA", "a face without a Unicode character map");
        SizeFaceToCell(*pFont, nHeight);
    }
    return NativeAdd<HFONT>(pFont);
}

// The face is released by hand because members are destroyed after the body, when the lock is
// already gone.
NativeFont::~NativeFont()
{
    std::lock_guard lock(gmxFaces);
    face.reset();
}

// Each glyph is rendered once and kept in the font. A loaded entry is not changed again, so the
// reference can be read after the lock is released, as long as the font lives.
const NativeGlyph& NativeGlyphOf(NativeFont& font, BYTE bChar)
{
    std::lock_guard lock(gmxFaces);
    NativeGlyph& g = font.aGlyphs[bChar];
    if (g.bLoaded)
        return g;
    if (FT_Load_Char(font.face.get(), AnsiToUnicode(bChar), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
        NativeUnsupported("DrawTextA", "a character the face cannot render");
    // The slot belongs to the face and is overwritten by the next load, so everything needed is
    // copied out of it.
    FT_GlyphSlot slot = font.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // An empty glyph such as a space has no pixels to read, so its pixel mode does not matter.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.rows && bitmap.width)
        NativeUnsupported("DrawTextA", "glyphs that do not render in monochrome");
    // The advance is in 64ths of a pixel and adding 32 rounds it: 461 becomes 7.
    g.nAdvance = int((slot->advance.x + 32) >> 6);
    g.nLeft = slot->bitmap_left;
    g.nTop = slot->bitmap_top;
    g.nWidth = int(bitmap.width);
    g.nRows = int(bitmap.rows);
    // A glyph without pixels keeps a null pbInk and only moves the pen on.
    if (g.nWidth && g.nRows) {
        g.pbInk.reset(new (std::nothrow) BYTE[size_t(g.nWidth) * size_t(g.nRows)]);
        if (!g.pbInk)
            NativeUnsupported("DrawTextA", "running out of memory");
        for (unsigned y = 0; y < bitmap.rows; y++) {
            // The pitch is the distance in bytes between rows and may be negative, hence the
            // signed arithmetic.
            const BYTE* pbRow = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
            // Unpacks one bit per pixel into one byte, 0 or 1, leftmost pixel in the highest bit:
            // x = 10 is read from byte 1, shifted down by 5.
            for (unsigned x = 0; x < bitmap.width; x++)
                g.pbInk[y * bitmap.width + x] = (pbRow[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    // Set last, so an entry counts as loaded only when all its fields are filled.
    g.bLoaded = true;
    return g;
}

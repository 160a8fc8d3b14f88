// Fonts of the native layer: the fixed-pitch face fontconfig matches, sized to a cell and
// rendered by FreeType in monochrome, one glyph at a time on first use.
#ifndef VQ_NATIVE_FONTS_H
#define VQ_NATIVE_FONTS_H

#include <memory>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "nativeObjects.h"

struct NativeGlyph {
    bool bLoaded = false;
    int nAdvance = 0;
    int nLeft = 0;      // ink's left column, from the pen
    int nTop = 0;       // ink's top row, upwards from the baseline
    int nWidth = 0;
    int nRows = 0;
    std::unique_ptr<BYTE[]> pbInk;  // nRows rows of nWidth bytes, nonzero where there is ink
};

struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceCloser>;

struct NativeFont final : NativeObject {
    static constexpr ObjectType kType = ObjectType::Font;
    ~NativeFont() override;
    FacePtr face;
    int nAscent = 0;
    int nDescent = 0;   // nAscent + nDescent: the cell height, one line
    NativeGlyph aGlyphs[256];
};

// The character's glyph, rendered on first use; stops when the face cannot render it.
const NativeGlyph& NativeGlyphOf(NativeFont& font, BYTE bChar);

#endif

// The demo's palette and colour tables.
#include "demoTables.h"
#include <algorithm>
#include <array>

namespace {

using Table = std::array<BYTE, 256>;

// 32 light tables, a ghost light, two recolourings, three remaps and one half-and-half blend
// that also serves as the shadow table.
PFNNEAREST gpfnNearest;
// A copy made by ReadPalette. The tables are computed from it, so a palette set later in the
// driver has no effect here until BuildColorTables runs again.
std::array<PALETTEENTRY, 256> gaPalette;
std::array<Table, 32> gaabLight;
Table gabGhost;
std::array<Table, 2> gaabRecolor;
std::array<Table, 3> gaabRemap;
std::array<BYTE, 65536> gabBlend;
ColorTables gtTables;

// Falls back to a plain grey ramp when the driver hands out no colours, so the tables can still be
// computed.
void ReadPalette(PFNGETPALETTE pfnGetPalette)
{
    HPALETTE hPalette = nullptr;
    RGBQUAD* ptQuads = nullptr;
    pfnGetPalette(&hPalette, &ptQuads);
    for (int i = 0; i < 256; i++) {
        gaPalette[i].peRed = ptQuads ? ptQuads[i].rgbRed : BYTE(i);
        gaPalette[i].peGreen = ptQuads ? ptQuads[i].rgbGreen : BYTE(i);
        gaPalette[i].peBlue = ptQuads ? ptQuads[i].rgbBlue : BYTE(i);
        gaPalette[i].peFlags = 0;
    }
}

} // namespace

void MakeDemoPalette(std::span<PALETTEENTRY, 256> aEntries)
{
    for (int i = 0; i < 256; i++) {
        // Each block of 64 indexes climbs from 3 to 255 in steps of 4. Index 70 is step 6 of the
        // second block: level 27, so red 27 and green 27 / 4 = 6.
        BYTE bLevel = BYTE((i % 64) * 4 + 3);
        PALETTEENTRY e = {0, 0, 0, 0};
        switch (i / 64) {
        case 0: e.peRed = e.peGreen = e.peBlue = bLevel; break;
        case 1: e.peRed = bLevel; e.peGreen = BYTE(bLevel / 4); break;
        case 2: e.peGreen = bLevel; e.peBlue = BYTE(bLevel / 3); break;
        // Red falls as blue rises: index 192 is (252, 0, 3) and index 255 is (0, 0, 255).
        default: e.peBlue = bLevel; e.peRed = BYTE(255 - bLevel); break;
        }
        aEntries[i] = e;
    }
}

// The search starts at entry 1 and covers 255 entries, so 1 is added to turn its result back into
// a palette index. Clamping lets callers pass sums and products beyond 0 to 255. BuildColorTables
// must have run first, as it sets both the search function and the palette.
BYTE NearestColor(int nRed, int nGreen, int nBlue)
{
    auto clamp = [](int n) { return std::clamp(n, 0, 255); };
    return BYTE(1 + gpfnNearest(&gaPalette[1], 255, clamp(nRed), clamp(nGreen), clamp(nBlue)));
}

// Stores pointers, not copies, so the arrays must outlive the record. The blend slots are left to
// the caller.
void BindCommonTables(ColorTables& tTables, std::span<const std::array<BYTE, 256>, 32> aabLight,
                      std::span<const std::array<BYTE, 256>, 2> aabRecolor,
                      std::span<const std::array<BYTE, 256>, 3> aabRemap,
                      const std::array<BYTE, 256>& abGhost)
{
    for (int k = 0; k < 32; k++)
        tTables.apbTables[CT_LIGHT_FIRST + k] = aabLight[k].data();
    tTables.apbTables[CT_RECOLOR_BASE + 1] = aabRecolor[0].data();
    tTables.apbTables[CT_RECOLOR_BASE + 2] = aabRecolor[1].data();
    tTables.apbTables[CT_REMAP_MODE3] = aabRemap[0].data();
    tTables.apbTables[CT_REMAP_MODE4] = aabRemap[1].data();
    tTables.apbTables[CT_REMAP_MODE6] = aabRemap[2].data();
    tTables.apbTables[CT_LIGHT_MODE7] = abGhost.data();
}

const ColorTables& BuildColorTables(const DemoLibraries& tLibs)
{
    // The search function and the palette must both be in place before the first NearestColor
    // below.
    gpfnNearest = tLibs.pfnNearest;
    ReadPalette(tLibs.pfnGetPalette);
    gtTables = {};
    for (int i = 0; i < 256; i++) {
        int r = gaPalette[i].peRed, g = gaPalette[i].peGreen, b = gaPalette[i].peBlue;
        // Table k scales by (k + 4) / 28, so table 24 is plain light. A red of 200 becomes 28 in
        // table 0, 200 in table 24 and 250 in table 31.
        for (int k = 0; k < 32; k++)
            gaabLight[k][i] = NearestColor(r * (k + 4) / 28, g * (k + 4) / 28, b * (k + 4) / 28);
        // A grey of 120 has the sum 360 and turns into (60, 90, 180), a bluish tint.
        gabGhost[i] = NearestColor((r + g + b) / 6, (r + g + b) / 4, (r + g + b) / 2);
        gaabRecolor[0][i] = NearestColor(g, r, b); // red and green change places
        gaabRecolor[1][i] = NearestColor(b, g, r);
        gaabRemap[0][i] = NearestColor(r / 2, g / 2, b / 2);
        gaabRemap[1][i] = NearestColor(255 - r, 255 - g, 255 - b);
        gaabRemap[2][i] = NearestColor(r, g / 3, b / 3);
    }
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 256; k++)
            gabBlend[i * 256 + k] = NearestColor((gaPalette[i].peRed + gaPalette[k].peRed) / 2,
                                                 (gaPalette[i].peGreen + gaPalette[k].peGreen) / 2,
                                                 (gaPalette[i].peBlue + gaPalette[k].peBlue) / 2);
    // Three consecutive blend slots share the one table.
    for (int k = 0; k < 3; k++)
        gtTables.apbTables[CT_BLEND_MODE2 + k] = gabBlend.data();
    BindCommonTables(gtTables, gaabLight, gaabRecolor, gaabRemap, gabGhost);
    return gtTables;
}

// Index 0 stays 0, and with a palette given no other index can become 0, so clear pixels and drawn
// ones never mix.
void MapAssetPalette(const BYTE* pbPalette, std::span<BYTE, 256> abMap)
{
    abMap[0] = 0;
    for (int i = 1; i < 256; i++)
        abMap[i] = pbPalette ? NearestColor(pbPalette[3 * i], pbPalette[3 * i + 1], pbPalette[3 * i + 2])
                             : BYTE(i);
}

const BYTE* LightTable(DWORD dwLight)
{
    // Eight neighbouring light values share a table: 192 to 199 give table 24, 255 gives table 31.
    return gaabLight[(dwLight & 255) >> 3].data();
}

const BYTE* DarkenTable()
{
    return gaabRemap[0].data();
}

const BYTE* BlendTable()
{
    // The entry for indexes i and k is at i * 256 + k; as the blend is an even average, swapping
    // them gives the same colour.
    return gabBlend.data();
}

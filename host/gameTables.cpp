// The game scene's palette and colour tables.
#include "gameTables.h"
#include "demoTables.h"
#include <algorithm>
#include <array>

namespace {

using Table = std::array<BYTE, 256>;

// Row n is the base colour, as red, green and blue, of indexes 16 * n to 16 * n + 15. GameColor
// counts ramps in this order, so moving a row changes what its callers draw.
constexpr std::array<std::array<int, 3>, 16> kaRamps = {{
    {255, 255, 255}, {96, 200, 64}, {170, 120, 70}, {150, 160, 185},
    {250, 200, 160}, {220, 50, 40}, {60, 90, 220}, {250, 210, 60},
    {160, 80, 200}, {40, 170, 190}, {250, 130, 30}, {40, 120, 50},
    {230, 210, 150}, {240, 120, 170}, {120, 180, 250}, {110, 70, 40},
}};

PFNNEAREST gpfnNearest;
// Read back from the driver by BuildGameTables, and separate from the demo tables' own copy.
std::array<PALETTEENTRY, 256> gaPalette;
std::array<std::array<BYTE, 65536>, 3> gaabBlend;
std::array<Table, 32> gaabLight;
Table gabGhost;
std::array<Table, 2> gaabRecolor;
std::array<Table, 3> gaabRemap;
ColorTables gtTables;

// Shade s of a ramp: darker below 11, towards white above (as make_art.py does). Whole
// numbers, so that both targets make the same palette.
BYTE ShadeOf(int nBase, int nShade)
{
    // Shade 11 is the base itself, since 132 + 88 * 11 = 1100. A base of 200 gives 24 at shade 0,
    // 200 at shade 11 and 236 at shade 15.
    if (nShade <= 11)
        return BYTE(nBase * (132 + 88 * nShade) / 1100);
    return BYTE(nBase + (255 - nBase) * (nShade - 11) / 6);
}

bool Reddish(const PALETTEENTRY& e)
{
    // Picks out the cloth to recolour: (220, 50, 40) passes, while (250, 130, 30) fails on its
    // green and (110, 70, 40) because red leads green by only 40.
    return e.peRed > e.peGreen + 40 && e.peRed > e.peBlue + 40 && e.peGreen < 120;
}

} // namespace

void MakeGamePalette(std::span<PALETTEENTRY, 256> aEntries)
{
    for (int i = 0; i < 256; i++) {
        const auto& aBase = kaRamps[i / 16];
        aEntries[i] = {ShadeOf(aBase[0], i % 16), ShadeOf(aBase[1], i % 16),
                       ShadeOf(aBase[2], i % 16), 0};
    }
    // Replaces the darkest grey, (30, 30, 30), with pure black.
    aEntries[0] = {0, 0, 0, 0};
}

// Skips entry 0 in the search and adds 1 to make up for it, so no computed colour lands on the
// clear index. Valid only after BuildGameTables has set the search function and palette.
BYTE GameNearest(int nRed, int nGreen, int nBlue)
{
    auto clamp = [](int n) { return std::clamp(n, 0, 255); };
    return BYTE(1 + gpfnNearest(&gaPalette[1], 255, clamp(nRed), clamp(nGreen), clamp(nBlue)));
}

const PALETTEENTRY& GamePaletteEntry(int nIndex)
{
    // The mask keeps every index in range: 256 wraps to 0 and -1 to 255.
    return gaPalette[nIndex & 255];
}

const ColorTables& BuildGameTables(const DemoLibraries& tLibs)
{
    gpfnNearest = tLibs.pfnNearest;
    HPALETTE hPalette = nullptr;
    RGBQUAD* ptQuads = nullptr;
    tLibs.pfnGetPalette(&hPalette, &ptQuads);
    // A grey ramp stands in when the driver returns no colours.
    for (int i = 0; i < 256; i++)
        gaPalette[i] = ptQuads ? PALETTEENTRY{ptQuads[i].rgbRed, ptQuads[i].rgbGreen,
                                              ptQuads[i].rgbBlue, 0}
                               : PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 0};

    for (int i = 0; i < 256; i++) {
        const PALETTEENTRY& e = gaPalette[i];
        int r = e.peRed, g = e.peGreen, b = e.peBlue;
        // Table k scales by (k + 2) / 26, so table 24 leaves colours as they are. A red of 130
        // becomes 10 in table 0 and 165 in table 31. Index 0 maps to itself, so clear pixels stay
        // clear under any light.
        for (int k = 0; k < 32; k++)
            gaabLight[k][i] = i ? GameNearest(r * (k + 2) / 26, g * (k + 2) / 26, b * (k + 2) / 26) : 0;
        int nGrey = (r + g + b) / 3;
        // A grey of 120 turns into (60, 130, 180), so even black takes on a faint glow.
        gabGhost[i] = GameNearest(nGrey / 2, nGrey * 3 / 4 + 40, nGrey + 60);
        // Colours that are not reddish keep their index. (220, 50, 40) is looked up as (50, 40,
        // 220) here and as (165, 50, 220) in the second table.
        gaabRecolor[0][i] = Reddish(e) ? GameNearest(g, b, r) : BYTE(i);
        gaabRecolor[1][i] = Reddish(e) ? GameNearest(r * 3 / 4, g, r) : BYTE(i);
        gaabRemap[0][i] = GameNearest(r * 2 / 5, g * 2 / 5, b * 3 / 5);     // dusk under a panel
        gaabRemap[1][i] = GameNearest(r * 3 / 4 + 30, g * 3 / 5 + 10, b / 3); // a warm night
        gaabRemap[2][i] = GameNearest(r / 2 + 120, g / 3, b / 3);           // red alarm
    }
    // Blend table k, row the present pixel, column the colour: k + 1 quarters of the colour.
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 256; i++)
            for (int p = 0; p < 256; p++) {
                const PALETTEENTRY& a = gaPalette[i];
                const PALETTEENTRY& d = gaPalette[p];
                // Drawing 200 over 100 gives 125 in table 0, 150 in table 1 and 175 in table 2.
                gaabBlend[k][p * 256 + i] =
                    GameNearest((a.peRed * (k + 1) + d.peRed * (3 - k)) / 4,
                                (a.peGreen * (k + 1) + d.peGreen * (3 - k)) / 4,
                                (a.peBlue * (k + 1) + d.peBlue * (3 - k)) / 4);
            }
    // Cleared before binding, so nothing from an earlier build is left in the record.
    gtTables = {};
    gtTables.apbTables[CT_BLEND_MODE0] = gaabBlend[0].data();
    gtTables.apbTables[CT_BLEND_MODE1] = gaabBlend[1].data();
    gtTables.apbTables[CT_BLEND_MODE2] = gaabBlend[2].data();
    BindCommonTables(gtTables, gaabLight, gaabRecolor, gaabRemap, gabGhost);
    return gtTables;
}

const BYTE* GameLight(DWORD dwLight)
{
    // Dropping the low three bits maps 0 to 255 onto tables 0 to 31: a light of 100 uses table 12.
    return gaabLight[(dwLight & 255) >> 3].data();
}

const BYTE* GameRecolor(int nRecolor)
{
    // Any number other than 2 selects the first table, so the index cannot leave the array.
    return gaabRecolor[nRecolor == 2 ? 1 : 0].data();
}

// The game scene's palette and the colour tables it computes from the palette in force.
#pragma once

#include <windows.h>
#include <span>
#include "demoPlatform.h"

// 16 ramps of 16 shades (grey, grass, earth, stone, skin, red, blue, gold, purple, water,
// orange, foliage, sand, pink, sky, wood); entry 0 black. host/art/make_art.py draws with it.
void MakeGamePalette(std::span<PALETTEENTRY, 256> aEntries);
inline BYTE GameColor(int nRamp, int nShade)
{
    return BYTE(16 * nRamp + (nShade < 0 ? 0 : nShade > 15 ? 15 : nShade));
}

// Reads the palette in force back from the driver and computes the record from it: three
// blend tables (a quarter, a half, three quarters of the drawn colour), 32 light tables, a
// ghost light, recolourings of red cloth to blue and to purple, and the three remaps (dusk,
// a warm night, a red alarm). The record and its tables stay valid until the next call.
const ColorTables& BuildGameTables(const DemoLibraries& tLibs);

// Nearest entry of the palette read by the last BuildGameTables; entry 0 stays for clear.
BYTE GameNearest(int nRed, int nGreen, int nBlue);
const PALETTEENTRY& GamePaletteEntry(int nIndex);
// Light table for a light value (low 8 bits, 255 is plain light).
const BYTE* GameLight(DWORD dwLight);
// Recolour table r (1 or 2) of the record.
const BYTE* GameRecolor(int nRecolor);

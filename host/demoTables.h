// The demo's colours: the palette it sets, and the colour tables it computes from the palette
// in force (read back from the driver) for the driver and its own block routines.
#pragma once

#include <windows.h>
#include <array>
#include <span>
#include "demoPlatform.h"

// Ramps of grey, red, green, blue and a colour wheel, so that every index is told apart.
void MakeDemoPalette(std::span<PALETTEENTRY, 256> aEntries);

// Reads the palette in force and computes every table from it; the record stays valid until
// the next call.
const ColorTables& BuildColorTables(const DemoLibraries& tLibs);

// Nearest entry of the palette in force; index 0 is kept for clear pixels.
BYTE NearestColor(int nRed, int nGreen, int nBlue);
// Maps an asset's own palette (256 triples, or null for the identity) onto the one in force.
void MapAssetPalette(const BYTE* pbPalette, std::span<BYTE, 256> abMap);

// One of the 32 light tables, chosen by the low 8 bits of a light value.
const BYTE* LightTable(DWORD dwLight);
// Every colour at half brightness (the remap of DrawMode 3).
const BYTE* DarkenTable();
// The half-and-half blend of two indexes, 256 x 256.
const BYTE* BlendTable();

// Points the slots both the demo's and the game scene's records fill the same way: the 32 light
// tables, the two recolourings, the remaps of DrawModes 3, 4 and 6 and the ghost light of 7.
void BindCommonTables(ColorTables& tTables, std::span<const std::array<BYTE, 256>, 32> aabLight,
                      std::span<const std::array<BYTE, 256>, 2> aabRecolor,
                      std::span<const std::array<BYTE, 256>, 3> aabRemap,
                      const std::array<BYTE, 256>& abGhost);

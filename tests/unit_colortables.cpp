/* The resolution rules of the colour-table record, asked directly: the mode table and kind,
 * and the light table that a sprite draw hands on. */
#include <windows.h>
#include <climits>
#include <gtest/gtest.h>
#include "HostSide.h"
#include "gdiInternal.h"

/* A record whose entry i is the address Entry(i), never read through. */
static const BYTE gabRecordBytes[CT_ENTRIES] = {0};
static const BYTE* Entry(int i) { return gabRecordBytes + i; }

static void SetDistinctRecord()
{
    ColorTables t;
    for (int i = 0; i < CT_ENTRIES; i++)
        t.apbTables[i] = Entry(i);
    gdiSetColorTables(&t);
}

struct DrawModeCase {
    int nMode;
    int nEntry;  /* -1: none */
    TableKind nKind;
};

using enum TableKind;
static const DrawModeCase kDrawModes[] = {
    {0, 2, Blend},  {1, 1, Blend},   {2, 0, Blend},  {3, 65, Remap},
    {4, 66, Remap}, {5, -1, Plain},  {6, 67, Remap}, {7, -1, Plain},
    /* outside 0 to 7, compared as unsigned: no table, and the plain kind */
    {8, -1, Plain}, {-1, -1, Plain}, {INT_MIN, -1, Plain}, {INT_MAX, -1, Plain},
};

TEST(ColorTableRules, DrawModeGivesItsEntryAndStoresItsKind)
{
    SetDistinctRecord();
    for (const DrawModeCase& c : kDrawModes) {
        SCOPED_TRACE(c.nMode);
        TableKind nKind = static_cast<TableKind>(99);
        const BYTE* pb = ResolveDrawMode(c.nMode, &nKind);
        EXPECT_EQ(c.nEntry < 0 ? nullptr : Entry(c.nEntry), pb);
        EXPECT_EQ(c.nKind, nKind);
    }
}

struct LightCase {
    int nLight;
    int nMode;
    int nEntry;  /* -1: none */
};

static const LightCase kLights[] = {
    {255, 0, -1},    {0, 0, 3},     {7, 0, 3},      {8, 0, 4},    {15, 5, 4},
    {16, 3, 5},      {247, 1, 33},  {248, 1, 34},   {254, 6, 34},
    /* only the low 8 bits count */
    {0x1FF, 0, -1},  {0x100, 0, 3}, {-1, 2, -1},    {0x7FFFFF08, 0, 4},
    /* DrawMode 7 takes entry 70 whatever the light, 255 included */
    {255, 7, 70},    {0, 7, 70},    {130, 7, 70},
    /* modes outside 0 to 7 keep the light rule */
    {8, 8, 4},       {255, -1, -1},
};

TEST(ColorTableRules, LightValueSelectsOneOfThirtyTwoTables)
{
    SetDistinctRecord();
    for (const LightCase& c : kLights) {
        SCOPED_TRACE(std::to_string(c.nLight) + " mode " + std::to_string(c.nMode));
        EXPECT_EQ(c.nEntry < 0 ? nullptr : Entry(c.nEntry), ResolveLightTable(c.nLight, c.nMode));
    }
}

TEST(ColorTableRules, EntriesOutsideTheRecordAreNone)
{
    SetDistinctRecord();
    EXPECT_EQ(Entry(0), ColorTableEntry(0));
    EXPECT_EQ(Entry(CT_ENTRIES - 1), ColorTableEntry(CT_ENTRIES - 1));
    EXPECT_EQ(nullptr, ColorTableEntry(-1));
    EXPECT_EQ(nullptr, ColorTableEntry(CT_ENTRIES));
    EXPECT_EQ(nullptr, ColorTableEntry(INT_MIN));
}

TEST(ColorTableRules, SetCopiesAllSeventyTwoEntries)
{
    ColorTables t;
    for (int i = 0; i < CT_ENTRIES; i++)
        t.apbTables[i] = Entry(CT_ENTRIES - 1 - i);
    gdiSetColorTables(&t);
    memset(&t, 0, sizeof t);
    ASSERT_EQ(&gtColorTables, gptColorTables);
    for (int i = 0; i < CT_ENTRIES; i++)
        EXPECT_EQ(Entry(CT_ENTRIES - 1 - i), gtColorTables.apbTables[i]) << i;
}

/* Until the first record every lookup gives none; the kind is still stored. */
TEST(ColorTableRules, NoRecordYetGivesNoTables)
{
    IN_FRESH_PROCESS({
        EXPECT_EQ(nullptr, gptColorTables);
        for (const DrawModeCase& c : kDrawModes) {
            TableKind nKind = static_cast<TableKind>(99);
            EXPECT_EQ(nullptr, ResolveDrawMode(c.nMode, &nKind)) << c.nMode;
            EXPECT_EQ(c.nKind, nKind) << c.nMode;
        }
        for (const LightCase& c : kLights)
            EXPECT_EQ(nullptr, ResolveLightTable(c.nLight, c.nMode)) << c.nLight;
    });
}

/* The colour-table record as the fills see it: which entry and which kind every DrawMode
 * and every opacity selects, the driver's own copy of the record, and fills made before any
 * record was handed over. */
#include "enginePixels.h"
#include <climits>

/* Every entry gets a table of its own whose bytes tell the entry, the row and the column
 * apart, so that a fill shows which entry it read and how. */
static BYTE EntryByte(int nEntry, int nIndex)
{
    return (BYTE)(nIndex * (2 * nEntry + 1) + (nIndex >> 8) * 3 + nEntry);
}

struct AllEntries {
    std::vector<std::vector<BYTE>> tables;
    ColorTables t = {};
    AllEntries()
    {
        tables.resize(CT_ENTRIES);
        for (int i = 0; i < CT_ENTRIES; i++) {
            tables[i].resize(65536);
            for (int k = 0; k < 65536; k++)
                tables[i][k] = EntryByte(i, k);
            t.apbTables[i] = tables[i].data();
        }
    }
};

enum Kind { PLAIN, REMAP, BLEND };

struct ModeCase {
    int nMode;
    int nEntry;  /* -1: none */
    Kind kind;
};

/* The resolution of every DrawMode, and of values outside 0 to 7. */
static const ModeCase kModes[] = {
    {0, CT_BLEND_MODE0, BLEND}, {1, CT_BLEND_MODE1, BLEND}, {2, CT_BLEND_MODE2, BLEND},
    {3, CT_REMAP_MODE3, REMAP}, {4, CT_REMAP_MODE4, REMAP}, {5, -1, PLAIN},
    {6, CT_REMAP_MODE6, REMAP}, {7, -1, PLAIN},             {8, -1, PLAIN},
    {-1, -1, PLAIN},            {INT_MAX, -1, PLAIN},       {INT_MIN, -1, PLAIN},
};

class ColorTablesTest : public ModeZeroTest {
protected:
    void Pattern()
    {
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                Buffer()[(size_t)y * W + x] = (BYTE)(x * 5 + y * 11);
    }
    /* The picture after a fill of rectangle (10, 20) to (90, 26) in a given resolution. */
    Picture Expected(int nEntry, Kind kind, BYTE bColor)
    {
        Picture want(W, H, 0);
        memcpy(want.ab.data(), Buffer(), want.ab.size());
        for (int y = 20; y < 26; y++)
            for (int x = 10; x < 90; x++) {
                BYTE p = want.At(x, y);
                want.At(x, y) = kind == BLEND   ? EntryByte(nEntry, p * 256 + bColor)
                                : kind == REMAP ? EntryByte(nEntry, p)
                                                : bColor;
            }
        return want;
    }
};

TEST_F(ColorTablesTest, EveryModeFillsThroughItsEntryAndKind)
{
    AllEntries all;
    Table().gdiSetColorTables(&all.t);
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.nMode);
        Pattern();
        Picture want = Expected(c.nEntry, c.kind, 0x9D);
        Table().gdiFillRectMode(10, 20, 90, 26, 0x19D, c.nMode);
        EXPECT_TRUE(BufferMatches(Buffer(), want));
    }
}

TEST_F(ColorTablesTest, OpacityPicksOneOfFourModes)
{
    struct AlphaCase {
        int nAlpha;
        int nMode;  /* kNothing: nothing drawn */
    };
    const int kNothing = 1000;
    const AlphaCase cases[] = {
        {0, kNothing}, {1, 0},   {63, 0},  {64, 1},   {127, 1},         {128, 2},
        {191, 2},      {192, 5}, {255, 5}, {448, 5},  {256, kNothing},  {-1, 5},
    };
    AllEntries all;
    Table().gdiSetColorTables(&all.t);
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.nAlpha);
        Pattern();
        Picture want(W, H, 0);
        memcpy(want.ab.data(), Buffer(), want.ab.size());
        for (const ModeCase& m : kModes)
            if (m.nMode == c.nMode)
                want = Expected(m.nEntry, m.kind, 0x42);
        Table().gdiFillRectAlpha(10, 20, 90, 26, 0x42, c.nAlpha);
        EXPECT_TRUE(BufferMatches(Buffer(), want));
    }
}

TEST_F(ColorTablesTest, TheDriverKeepsItsOwnCopyOfTheRecord)
{
    AllEntries all, other;
    ColorTables record = all.t;
    Table().gdiSetColorTables(&record);

    /* the host changes its record, then lets it go entirely */
    record.apbTables[CT_REMAP_MODE3] = other.tables[CT_REMAP_MODE3].data();
    Pattern();
    Picture want = Expected(CT_REMAP_MODE3, REMAP, 0);
    memset(&record, 0xEE, sizeof record);
    Table().gdiFillRectMode(10, 20, 90, 26, 0, 3);
    EXPECT_TRUE(BufferMatches(Buffer(), want));

    /* until it hands a record over again */
    ColorTables changed = all.t;
    changed.apbTables[CT_REMAP_MODE3] = all.tables[CT_REMAP_MODE6].data();
    Table().gdiSetColorTables(&changed);
    Pattern();
    want = Expected(CT_REMAP_MODE6, REMAP, 0);
    Table().gdiFillRectMode(10, 20, 90, 26, 0, 3);
    EXPECT_TRUE(BufferMatches(Buffer(), want));
}

TEST_F(ColorTablesTest, ANullRecordKeepsTheOneInForce)
{
    AllEntries all;
    Table().gdiSetColorTables(&all.t);
    Table().gdiSetColorTables(nullptr);
    Pattern();
    Picture want = Expected(CT_BLEND_MODE1, BLEND, 7);
    Table().gdiFillRectMode(10, 20, 90, 26, 7, 1);
    EXPECT_TRUE(BufferMatches(Buffer(), want));
}

/* A driver just loaded has no record: fills that need a table draw nothing, the plain ones
 * paint as ever. */
TEST_F(ColorTablesTest, BeforeAnyRecordOnlyPlainModesDraw)
{
    IN_FRESH_PROCESS({
        for (const ModeCase& c : kModes) {
            SCOPED_TRACE(c.nMode);
            Pattern();
            Picture want(W, H, 0);
            memcpy(want.ab.data(), Buffer(), want.ab.size());
            if (c.kind == PLAIN)
                want = Expected(-1, PLAIN, 0x61);
            Table().gdiFillRectMode(10, 20, 90, 26, 0x61, c.nMode);
            EXPECT_TRUE(BufferMatches(Buffer(), want));
        }
    });
}

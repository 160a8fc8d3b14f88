/* The tile slots against the recording double: the preparation call, culling to the screen
 * halves, the corner lights, the host routine per block and the whole-tile hand-off. */
#include "RecordingSide.h"
#include <array>

namespace {

enum Which { BLOCK, TILE_WHOLE, BLOCK_LIT, BLOCK_EX, BLOCK_LIT_EX };

struct HostCall {
    int nWhich;
    long long nData;
    int nX, nY;
    std::array<DWORD, 4> adwLights;  /* what the corner lights held during the call */
    int nValue;                      /* level or host value */
    // Compares the lights by value, as they were copied during the call.
    bool operator==(const HostCall& o) const {
        return nWhich == o.nWhich && nData == o.nData && nX == o.nX && nY == o.nY &&
               adwLights == o.adwLights && nValue == o.nValue;
    }
};
void PrintTo(const HostCall& c, std::ostream* os)
{
    *os << "{" << c.nWhich << ", data " << c.nData << ", " << c.nX << ", " << c.nY
        << ", lights " << c.adwLights[0] << " " << c.adwLights[1] << " " << c.adwLights[2] << " "
        << c.adwLights[3] << ", value " << c.nValue << "}";
}

std::vector<HostCall> gHostCalls;
int gnWholeResult;
/* Set by a test: the block count after which pfnDrawBlock turns the flag on. */
int gnFlagOnAfter = -1;

// Copies the values while the callback runs; a stored pointer would show whatever the array held
// later.
std::array<DWORD, 4> Lights(const DWORD* pdw)
{
    return {pdw[0], pdw[1], pdw[2], pdw[3]};
}

void __cdecl OnBlock(void* pData, int nX, int nY)
{
    gHostCalls.push_back({BLOCK, Addr(pData), nX, nY, {}, 0});
    // Counts the entries of the shared log, this call included, so a test must clear the log
    // before it relies on gnFlagOnAfter.
    if (gnFlagOnAfter >= 0 && (int)gHostCalls.size() == gnFlagOnAfter)
        gTestHostInfo.bBlendEffects = 1;
}
int __cdecl OnWhole(void* pTile, int nX, int nY, int nValue)
{
    gHostCalls.push_back({TILE_WHOLE, Addr(pTile), nX, nY, {}, nValue});
    // Returns what the test chose, so the test can tell whether the slot hands the host's result
    // through.
    return gnWholeResult;
}
void __cdecl OnBlockLit(void* pData, int nX, int nY, DWORD* pdwLights)
{
    gHostCalls.push_back({BLOCK_LIT, Addr(pData), nX, nY, Lights(pdwLights), 0});
}
void __cdecl OnBlockEx(void* pData, int nX, int nY, int nLevel)
{
    gHostCalls.push_back({BLOCK_EX, Addr(pData), nX, nY, {}, nLevel});
    // Takes effect one call after OnBlock turned the flag on, which turns it off again in the
    // middle of the same tile.
    if (gnFlagOnAfter >= 0 && (int)gHostCalls.size() == gnFlagOnAfter + 1)
        gTestHostInfo.bBlendEffects = 0;
}
void __cdecl OnBlockLitEx(void* pData, int nX, int nY, DWORD* pdwLights, int nValue)
{
    gHostCalls.push_back({BLOCK_LIT_EX, Addr(pData), nX, nY, Lights(pdwLights), nValue});
}

/* Block data addresses the host gets back unchanged. */
BYTE gabData[64];
// The addresses differ per index, so a logged data pointer tells which block was drawn.
long long Data(int i) { return Addr(&gabData[i]); }

class RecordingTile : public Recording {
protected:
    void SetUp() override
    {
        Recording::SetUp();
        // The log and both settings are globals that outlive a test, so they are put back here
        // each time.
        gHostCalls.clear();
        gnWholeResult = 0;
        gnFlagOnAfter = -1;
        gTestHostCallbacks.pfnDrawBlock = OnBlock;
        gTestHostCallbacks.pfnDrawTileWhole = OnWhole;
        gTestHostCallbacks.pfnDrawBlockLit = OnBlockLit;
        gTestHostCallbacks.pfnDrawBlockEx = OnBlockEx;
        gTestHostCallbacks.pfnDrawBlockLitEx = OnBlockLitEx;
        memset(&tTile, 0, sizeof tTile);
        // Gives 64 different nonzero values up to 63 * 3 + 1 = 190, which fits a byte. A light
        // taken from the wrong column therefore shows; column 0 holds 32 * 3 + 1 = 97.
        for (int i = 0; i < 64; i++)
            atLights[i].bLight = (BYTE)(i * 3 + 1);
    }
    void SetBlocks(std::initializer_list<std::pair<int, int>> offsets)
    {
        atBlocks.clear();
        int i = 0;
        for (auto o : offsets) {
            TileBlock t = {};
            t.nOffsetX = (short)o.first;
            t.nOffsetY = (short)o.second;
            // A recognizable filler for the bytes that belong to the library; the expected host
            // calls do not depend on them.
            memset(t.abLibrary, 0xEE, sizeof t.abLibrary);
            // gabData has 64 elements, so a tile here may have at most 64 blocks.
            t.pData = &gabData[i++];
            atBlocks.push_back(t);
        }
        tTile.nBlocks = (int)atBlocks.size();
        // Taken only after the vector is complete, because push_back may move the elements.
        // Changing atBlocks later requires another SetBlocks.
        tTile.pBlocks = atBlocks.data();
    }
    TileRecord tTile;
    std::vector<TileBlock> atBlocks;
    /* Columns -32 to 31: the row's address points at its middle. */
    LightRow atLights[64];
    // Lets a slot index the row with negative columns down to -32.
    const LightRow* Row() const { return atLights + 32; }
    DWORD LightOf(int nColumn) const { return atLights[32 + nColumn].bLight; }
};

Call PrepareTile(const TileRecord& t) { return MakeCall(REC_PREPARE_TILE, {Addr(&t), 1, 0}); }

}  // namespace

TEST_F(RecordingTile, TileNotReadyReturnsZeroWithoutTheHost)
{
    RecScript t = WorkedCel();
    t.nPrepareTile = 0;
    RecordingReset(t);
    // The block would be visible at 100, 100, so the empty host log is due to the failed
    // preparation and not to culling.
    SetBlocks({{0, 0}});
    EXPECT_EQ(0, Table().gdiDrawTileLit(&tTile, 100, 100, Row(), 0));
    EXPECT_EQ(0, Table().gdiDrawTileLitEx(&tTile, 100, 100, Row(), 0, 9));
    EXPECT_EQ(0, Table().gdiDrawTile(&tTile, 100, 100, 0, 0));
    // A nonzero host result makes the 0 expected next meaningful: it cannot have come from
    // pfnDrawTileWhole.
    gnWholeResult = 5;
    EXPECT_EQ(0, Table().gdiDrawTileWhole(&tTile, 9, 100, 100, 0, 0, 0, 0, 0));
    EXPECT_EQ(std::vector<Call>(4, PrepareTile(tTile)), RecordedCalls());
    EXPECT_TRUE(gHostCalls.empty());
}

TEST_F(RecordingTile, NoBlocksOrAllOutsideReturnZero)
{
    SetBlocks({});
    EXPECT_EQ(0, Table().gdiDrawTileLit(&tTile, 100, 100, Row(), 0));
    // A negative count must behave like an empty tile.
    tTile.nBlocks = -3;
    EXPECT_EQ(0, Table().gdiDrawTile(&tTile, 100, 100, 0, 0));
    SetBlocks({{0, 0}, {32, 0}});
    EXPECT_EQ(0, Table().gdiDrawTileLitEx(&tTile, 5000, 100, Row(), 0, 1));
    EXPECT_EQ(0, Table().gdiDrawTile(&tTile, 100, -5000, 0, 0));
    // All four draws still prepare the tile first; an empty or fully culled tile is found out only
    // afterwards.
    EXPECT_EQ(std::vector<Call>(4, PrepareTile(tTile)), RecordedCalls());
    EXPECT_TRUE(gHostCalls.empty());
}

TEST_F(RecordingTile, NullTileOrLightRowReturnsZeroWithoutAnyCall)
{
    SetBlocks({{0, 0}});
    gnWholeResult = 5;
    EXPECT_EQ(0, Table().gdiDrawTileLit(nullptr, 100, 100, Row(), 0));
    EXPECT_EQ(0, Table().gdiDrawTileLitEx(nullptr, 100, 100, Row(), 0, 1));
    EXPECT_EQ(0, Table().gdiDrawTile(nullptr, 100, 100, 0, 0));
    EXPECT_EQ(0, Table().gdiDrawTileWhole(nullptr, 1, 100, 100, 0, 0, 0, 0, 0));
    EXPECT_EQ(0, Table().gdiDrawTileLit(&tTile, 100, 100, nullptr, 0));
    EXPECT_EQ(0, Table().gdiDrawTileLitEx(&tTile, 100, 100, nullptr, 0, 1));
    // The null checks come before the preparation, in contrast to the tests above, where the
    // preparation was logged.
    EXPECT_EQ(std::vector<Call>{}, RecordedCalls());
    EXPECT_TRUE(gHostCalls.empty());
    /* gdiDrawTile reads no light row. */
    EXPECT_EQ(1, Table().gdiDrawTile(&tTile, 100, 100, 0, 0));
}

/* Culling edges for every display mode and screen half: one block per case at offset 0. */
struct CullCase {
    int nMode, nHalf;
    int nX, nY;
    bool bVisible;
};

std::vector<CullCase> CullCases()
{
    std::vector<CullCase> cases;
    for (int nMode : {0, 1, 3}) {
        int nW, nH;
        ModeSize(nMode, &nW, &nH);
        // Values 3 and -1 are no half of the screen and are expected to behave like 0, the whole
        // width.
        for (int nHalf : {0, 1, 2, 3, -1}) {
            // A block may reach 32 pixels over the left limit. For the right half of 800 that
            // gives 400 - 32 = 368, and the left half ends at 800 - 400 = 400.
            int nFrom = nHalf == 2 ? nW / 2 - 32 : -32;
            int nTo = nHalf == 1 ? nW - nW / 2 : nW;
            int nMidY = nH / 2;
            // Each limit is tested on both sides: X runs from nFrom to nTo - 1, and Y from -32 to
            // nH + 31. The Y cases use an X that is just visible, so only Y decides.
            cases.push_back({nMode, nHalf, nFrom - 1, nMidY, false});
            cases.push_back({nMode, nHalf, nFrom, nMidY, true});
            cases.push_back({nMode, nHalf, nTo - 1, nMidY, true});
            cases.push_back({nMode, nHalf, nTo, nMidY, false});
            cases.push_back({nMode, nHalf, nFrom, -33, false});
            cases.push_back({nMode, nHalf, nFrom, -32, true});
            cases.push_back({nMode, nHalf, nTo - 1, nH + 31, true});
            cases.push_back({nMode, nHalf, nTo - 1, nH + 32, false});
        }
    }
    return cases;
}

TEST_F(RecordingTile, CullingEdgesOfEveryModeAndHalf)
{
    /* The worked ranges of the culling, checked here against the formula the cases use. */
    struct { int nMode, nHalf, nFrom, nTo; } aWorked[] = {
        {1, 0, -32, 800}, {1, 1, -32, 400}, {1, 2, 368, 800}, {0, 1, -32, 320},
        {0, 2, 288, 640}, {3, 1, -32, 672}, {3, 2, 640, 1344}};
    // Matches no mode in the list, so the first case already opens its window. After that a window
    // is reopened only when the mode changes.
    int nMode = -1;
    for (const CullCase& c : CullCases()) {
        if (c.nMode != nMode) {
            Close();
            Open(c.nMode);
            nMode = c.nMode;
        }
        SetBlocks({{0, 0}});
        gHostCalls.clear();
        int nResult = Table().gdiDrawTile(&tTile, c.nX, c.nY, 0, c.nHalf);
        std::vector<HostCall> expected;
        if (c.bVisible)
            expected.push_back({BLOCK, Data(0), c.nX, c.nY, {}, 0});
        EXPECT_EQ(expected, gHostCalls) << "mode " << c.nMode << " half " << c.nHalf << " at ("
                                        << c.nX << ", " << c.nY << ")";
        // The slot returns 1 as soon as a block was drawn and 0 when all were culled.
        EXPECT_EQ(c.bVisible ? 1 : 0, nResult);
    }
    for (auto w : aWorked) {
        Close();
        Open(w.nMode);
        SetBlocks({{0, 0}});
        // Uses literal limits, so a mistake in the formula of CullCases would show up here.
        for (int nX : {w.nFrom - 1, w.nFrom, w.nTo - 1, w.nTo}) {
            gHostCalls.clear();
            Table().gdiDrawTile(&tTile, nX, 0, 0, w.nHalf);
            EXPECT_EQ(nX >= w.nFrom && nX < w.nTo, gHostCalls.size() == 1)
                << "mode " << w.nMode << " half " << w.nHalf << " x " << nX;
        }
    }
}

TEST_F(RecordingTile, BlockPositionIsTheTilePlusItsOffset)
{
    /* Offsets move the block across the edge the tile itself lies on. */
    SetBlocks({{-5, 0}, {0, -41}, {10, 700}, {-32768, 0}, {32767, 0}, {0, 3}});
    // The first block lands at -27 - 5 = -32, just visible. The second is at 8 - 41 = -33 and the
    // third at 8 + 700 = 708, both outside vertically; the extreme short offsets fall outside
    // horizontally. The last lands at 8 + 3 = 11.
    EXPECT_EQ(1, Table().gdiDrawTile(&tTile, -27, 8, 0, 0));
    std::vector<HostCall> expected = {{BLOCK, Data(0), -32, 8, {}, 0},
                                      {BLOCK, Data(5), -27, 11, {}, 0}};
    EXPECT_EQ(expected, gHostCalls);
}

TEST_F(RecordingTile, CornerLightsOfTheBlockColumn)
{
    /* Columns: 64 and 95 give 2, -1 gives -1, 0 gives 0, 31 gives 0, 32 gives 1, -33 gives -2. */
    SetBlocks({{64, 0}, {95, 10}, {-1, 20}, {0, 30}, {31, 40}, {32, 50}, {-33, 60}});
    EXPECT_EQ(1, Table().gdiDrawTileLit(&tTile, 100, 100, Row(), 0));
    // The column is the X offset divided by 32 and rounded down, so -1 gives -1 and not 0, and -33
    // gives -2.
    const int anColumn[] = {2, 2, -1, 0, 0, 1, -2};
    ASSERT_EQ(7u, gHostCalls.size());
    for (int i = 0; i < 7; i++) {
        // The four corners are the light of the column, twice that of the next one, then the first
        // again. For offset -1 these are 94, 97, 97 and 94.
        DWORD c = LightOf(anColumn[i]), c1 = LightOf(anColumn[i] + 1);
        HostCall expected = {BLOCK_LIT, Data(i), 100 + atBlocks[i].nOffsetX,
                             100 + atBlocks[i].nOffsetY, {c, c1, c1, c}, 0};
        EXPECT_EQ(expected, gHostCalls[i]) << "block " << i;
    }
}

TEST_F(RecordingTile, WorkedCornerLightsAndOnlyTheFirstByteCounts)
{
    LightRow atRow[4] = {};
    atRow[2].bLight = 10;
    atRow[3].bLight = 200;
    atRow[2].abHost[0] = atRow[3].abHost[0] = 0xFF;  /* not part of the light */
    atRow[2].abHost[2] = atRow[3].abHost[2] = 0xFF;
    SetBlocks({{64, 0}});
    // The row is passed from its start, since offset 64 gives 64 / 32 = 2 and reads only columns 2
    // and 3. The host value must arrive unchanged.
    EXPECT_EQ(1, Table().gdiDrawTileLitEx(&tTile, 0, 0, atRow, 0, 0x12345678));
    std::vector<HostCall> expected = {{BLOCK_LIT_EX, Data(0), 64, 0, {10, 200, 200, 10},
                                       0x12345678}};
    EXPECT_EQ(expected, gHostCalls);
}

TEST_F(RecordingTile, BlocksGoInArrayOrderSkippingInvisibleOnes)
{
    // The second block lies at -100, left of the limit of -32; the others are visible. Their X
    // order differs from the array order, so any sorting would show.
    SetBlocks({{300, 0}, {-100, 0}, {0, 0}, {200, 0}, {100, 0}});
    EXPECT_EQ(1, Table().gdiDrawTileLit(&tTile, 0, 0, Row(), 0));
    std::vector<long long> order;
    for (const HostCall& c : gHostCalls)
        order.push_back(c.nData);
    EXPECT_EQ((std::vector<long long>{Data(0), Data(2), Data(3), Data(4)}), order);
}

TEST_F(RecordingTile, PlainTileFollowsTheFlagPerBlock)
{
    SetBlocks({{0, 0}, {32, 0}, {64, 0}, {96, 0}});
    gTestHostInfo.bBlendEffects = 1;
    EXPECT_EQ(1, Table().gdiDrawTile(&tTile, 10, 20, 0, 0));
    // While the flag is on, each block goes to pfnDrawBlockEx with level 192.
    for (const HostCall& c : gHostCalls)
        EXPECT_EQ((HostCall{BLOCK_EX, c.nData, c.nX, 20, {}, 192}), c);
    // Needed because the loop above would also pass on an empty log.
    EXPECT_EQ(4u, gHostCalls.size());

    gHostCalls.clear();
    gTestHostInfo.bBlendEffects = 0;
    EXPECT_EQ(1, Table().gdiDrawTile(&tTile, 10, 20, 0, 0));
    EXPECT_EQ(4u, gHostCalls.size());
    for (const HostCall& c : gHostCalls)
        EXPECT_EQ(BLOCK, c.nWhich);

    /* The second block's routine sets the flag: blocks 3 and 4 then go to pfnDrawBlockEx,
     * which clears it again after block 3, so block 4 is plain once more. */
    gHostCalls.clear();
    gnFlagOnAfter = 2;
    Table().gdiDrawTile(&tTile, 10, 20, 0, 0);
    std::vector<int> which;
    for (const HostCall& c : gHostCalls)
        which.push_back(c.nWhich);
    EXPECT_EQ((std::vector<int>{BLOCK, BLOCK, BLOCK_EX, BLOCK}), which);
}

TEST_F(RecordingTile, WholeTileX)
{
    // The expected X is nX - 80, shifted by a quarter of the screen width: left for half 1, right
    // for half 2. With a width of 800 and nX 500 that gives 420 - 200 = 220 and 420 + 200 = 620;
    // with 1344 the shift is 336. The last two cases show that nothing is culled.
    struct { int nMode, nHalf, nX, nExpectedX; } aCases[] = {
        {1, 0, 500, 420}, {1, 1, 500, 220}, {1, 2, 500, 620}, {1, 3, 500, 420},
        {1, -1, 500, 420}, {0, 1, 500, 260}, {0, 2, 500, 580}, {3, 1, 500, 84},
        {3, 2, 500, 756}, {1, 0, -100000, -100080}, {1, 2, 100000, 100120}};
    // The mode that SetUp opened, so the first cases need no reopening.
    int nMode = 1;
    for (auto c : aCases) {
        if (c.nMode != nMode) {
            Close();
            Open(c.nMode);
            nMode = c.nMode;
        }
        gHostCalls.clear();
        RecordingReset(WorkedCel());
        gnWholeResult = c.nExpectedX ^ 0x5A5A;  /* any value, different each time */
        SetBlocks({{0, 0}});
        // The values 1, 2, 3 and 4 have no place in the expected host call; Y is passed on
        // unchanged, far outside though it is.
        EXPECT_EQ(gnWholeResult,
                  Table().gdiDrawTileWhole(&tTile, 77, c.nX, -9999, 1, 2, 3, c.nHalf, 4));
        std::vector<HostCall> expected = {{TILE_WHOLE, Addr(&tTile), c.nExpectedX, -9999, {}, 77}};
        EXPECT_EQ(expected, gHostCalls) << "mode " << c.nMode << " half " << c.nHalf;
        EXPECT_EQ(std::vector<Call>{PrepareTile(tTile)}, RecordedCalls());
    }
}

TEST_F(RecordingTile, EveryCullingSlotPreparesWithOneAndZero)
{
    SetBlocks({{0, 0}});
    Table().gdiDrawTileLit(&tTile, 0, 0, Row(), 0);
    Table().gdiDrawTileLitEx(&tTile, 0, 0, Row(), 0, 0);
    Table().gdiDrawTile(&tTile, 0, 0, 0, 0);
    // Every slot must prepare the same tile once per draw, even when it was prepared just before.
    EXPECT_EQ(std::vector<Call>(3, PrepareTile(tTile)), RecordedCalls());
}

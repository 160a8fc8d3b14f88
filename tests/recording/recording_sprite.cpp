/* The sprite slots against the recording double: which library calls they make, in which
 * order, with which arguments, and what they return. */
#include "RecordingSide.h"

namespace {

// Kept as long long because they stand in the same argument lists as the addresses from Addr;
// tables with int fields cast them.
const long long W = 800, H = 600;  /* the fixture's buffer */

// Holds the address of the test's own CelRef, so a slot that prepared a copy would fail the
// comparison.
Call Prepare(const CelRef& tCel) { return MakeCall(REC_PREPARE_CEL, {Addr(&tCel), 0, 1}); }
// The metrics are expected with the handle that the script returns from the preparation, not with
// the CelRef. This proves that the slot uses what the preparation gave it.
Call Metric(int nOp) { return MakeCall(nOp, {Addr(ghFakeCel)}); }

/* The calls that come before any drawing call once all four metrics were asked for. */
std::vector<Call> Measured(const CelRef& tCel)
{
    // The log is compared as a whole sequence, so this order of width, height, X offset and Y
    // offset is part of what the tests fix.
    return {Prepare(tCel), Metric(REC_CEL_WIDTH), Metric(REC_CEL_HEIGHT),
            Metric(REC_CEL_OFFSET_X), Metric(REC_CEL_OFFSET_Y)};
}

// Takes the list by value and returns the extended copy, so a caller's list stays as it was.
std::vector<Call> With(std::vector<Call> calls, const Call& c)
{
    calls.push_back(c);
    return calls;
}

BYTE* BufferAddress()
{
    // The address is fetched anew at each call instead of being kept, so an expected call names
    // the buffer of that moment. Height and width are only there to be filled.
    BYTE* pb = nullptr;
    int nH = 0, nW = 0;
    Driver().pfnGetBackBuffer(&pb, &nH, &nW);
    return pb;
}

/* Slots 32 to 35 with the sprite clip span, as one signature: returns the slot's result or
 * -1 for the slots that return nothing. */
enum Slot { SLOT_SPRITE, SLOT_SPRITE_EX, SLOT_RECOLORED, SLOT_ROWS };
const Slot gaeSlots[] = {SLOT_SPRITE, SLOT_SPRITE_EX, SLOT_RECOLORED, SLOT_ROWS};

// Light 255, mode 5 and recolour 0 each select no table, so the drawing call carries zeros in all
// three table arguments. The banded slot gets rows 3 and 7 as its band. Its -1 is no driver
// result, which is why callers skip the result check for SLOT_ROWS.
int DrawWith(Slot eSlot, CelRef* ptCel, int nX, int nY)
{
    switch (eSlot) {
    case SLOT_SPRITE: return Table().gdiDrawSprite(ptCel, nX, nY, 255, 5, 0, nullptr);
    case SLOT_SPRITE_EX: return Table().gdiDrawSpriteEx(ptCel, nX, nY, 255, 5, nullptr);
    case SLOT_RECOLORED: return Table().gdiDrawSpriteRecolored(ptCel, nX, nY, 255, 5, 0);
    default: Table().gdiDrawSpriteRows(ptCel, nX, nY, 3, 7, 5); return -1;
    }
}

// Must stay in step with the constants in DrawWith: the zeros follow from 255, 5 and 0, and the 3
// and 7 are the band given there. In both calls argument 8 is the light table and 9 the mode
// table; the recolour table is argument 10, or 12 in the clipped call.
Call DrawingCall(Slot eSlot, const CelRef& tCel, int nX, int nY)
{
    if (eSlot == SLOT_ROWS)
        return MakeCall(REC_DRAW_CEL_CLIPPED, {Addr(&tCel), nX, nY, 0, W, Addr(BufferAddress()),
                                               H, W, 0, 0, 3, 7, 0});
    return MakeCall(REC_DRAW_CEL, {Addr(&tCel), nX, nY, 0, W, Addr(BufferAddress()), H, W, 0,
                                   0, 0});
}

}  // namespace

/* The reference member, step by step, with the cel of the worked values. */
TEST_F(Recording, RecoloredMakesTheCallsInOrderWithEveryArgument)
{
    // Light 17 gives 17 / 8 = 2, so entry 3 + 2 = 5; mode 3 gives entry 65; recolour 2 gives entry
    // 52 + 2 = 54.
    EXPECT_EQ(1, Table().gdiDrawSpriteRecolored(&tCel, 200, 220, 17, 3, 2));
    EXPECT_EQ(With(Measured(tCel),
                   MakeCall(REC_DRAW_CEL, {Addr(&tCel), 200, 220, 0, W, Addr(Buffer()), H, W,
                                           Entry(3 + 2), Entry(65), Entry(54)})),
              RecordedCalls());
}

TEST_F(Recording, CelNotReadyStopsAfterThePreparation)
{
    RecScript t = WorkedCel();
    // The double now answers the preparation with 0. A slot that went on would leave metric calls
    // in the log and fail the one-call comparison.
    t.nPrepareCel = 0;
    for (Slot eSlot : gaeSlots) {
        RecordingReset(t);
        int nResult = DrawWith(eSlot, &tCel, 100, 100);
        if (eSlot != SLOT_ROWS) {
            EXPECT_EQ(0, nResult) << "slot kind " << eSlot;
        }
        EXPECT_EQ(std::vector<Call>{Prepare(tCel)}, RecordedCalls()) << "slot kind " << eSlot;
    }
    // The shadow and clipped slots have signatures of their own that DrawWith does not cover, so
    // they are run separately, each on a cleared log.
    RecordingReset(t);
    Table().gdiDrawSpriteShadow(&tCel, 100, 100);
    EXPECT_EQ(std::vector<Call>{Prepare(tCel)}, RecordedCalls());
    RecordingReset(t);
    ClipRect tClip = {0, 800, 0, 600};
    Table().gdiDrawSpriteClipped(&tCel, 100, 100, &tClip, 5);
    EXPECT_EQ(std::vector<Call>{Prepare(tCel)}, RecordedCalls());
}

/* The reject edges, shared by slots 32 to 35. Cel W 64, H 100, OX -32, OY 0 unless the row
 * says otherwise. */
struct RejectCase {
    const char* pszWhat;
    int nX, nY;
    // Replaces the worked cel's Y offset; the bottom edge is nY plus this value.
    int nOffsetY;
    // False where the left or right edge already rejects the cel: the slots test horizontally
    // first and ask for the Y offset only after that.
    bool bOffsetYAsked;
    bool bDrawn;
};
// The left edge is nX - 32: nX 832 gives 800 and is rejected, 831 gives 799 and is drawn. The
// right edge is the left plus 64: nX -32 gives 0, still drawn, while -33 gives -1. The bottom edge
// is nY plus the offset, so 4 with -5 gives -1. The top edge is the bottom minus 100: 699 gives
// 599 and is drawn, 700 gives 600 and is not.
const RejectCase gaRejectCases[] = {
    {"left edge at the width", (int)W + 32, 300, 0, false, false},
    {"left edge one short of the width", (int)W + 31, 300, 0, true, true},
    {"right edge at 0", -32, 300, 0, true, true},
    {"right edge at -1", -33, 300, 0, false, false},
    {"bottom edge at 0", 400, 0, 0, true, true},
    {"bottom edge at -1", 400, -1, 0, true, false},
    {"bottom edge at -1 through the offset", 400, 4, -5, true, false},
    {"top edge one short of the height", 400, (int)H + 99, 0, true, true},
    {"top edge at the height", 400, (int)H + 100, 0, true, false},
    {"far outside to the left", -2000000000, 300, 0, false, false},
    {"far outside below", 400, 2000000000, 0, true, false},
};

TEST_F(Recording, RejectEdgesAndTheOrderOfTheMetrics)
{
    for (Slot eSlot : gaeSlots) {
        for (const RejectCase& c : gaRejectCases) {
            RecScript t = WorkedCel();
            // Set before the reset, because the double receives its script there; the reset also
            // starts the log afresh for this row and slot.
            t.nOffsetY = c.nOffsetY;
            RecordingReset(t);
            int nResult = DrawWith(eSlot, &tCel, c.nX, c.nY);
            // These four calls are expected in every row, the rejected ones included, since the
            // horizontal test needs width and X offset and the height is fetched along with the
            // width.
            std::vector<Call> expected = {Prepare(tCel), Metric(REC_CEL_WIDTH),
                                          Metric(REC_CEL_HEIGHT), Metric(REC_CEL_OFFSET_X)};
            if (c.bOffsetYAsked)
                expected.push_back(Metric(REC_CEL_OFFSET_Y));
            if (c.bDrawn)
                expected.push_back(DrawingCall(eSlot, tCel, c.nX, c.nY));
            EXPECT_EQ(expected, RecordedCalls()) << c.pszWhat << ", slot kind " << eSlot;
            if (eSlot != SLOT_ROWS) {
                // A rejected cel returns 0, the same result as a cel that is not ready; only the
                // log tells the two apart.
                EXPECT_EQ(c.bDrawn ? 1 : 0, nResult) << c.pszWhat << ", slot kind " << eSlot;
            }
        }
    }
}

/* Table choice: light value, DrawMode and recolour index to the entries passed. -1 is none. */
struct TableCase {
    const char* pszWhat;
    int nLight, nMode, nRecolor;
    int nLightEntry, nModeEntry, nRecolorEntry;
};
// A light counts by its low byte: 255 means no table, any other value gives entry 3 + light / 8,
// so 100 gives 3 + 12 = 15 and 254 gives 3 + 31 = 34. Modes 0, 1 and 2 give entries 2, 1 and 0;
// modes 3, 4 and 6 give 65, 66 and 67. Mode 7 passes entry 70 as the light table and no mode
// table. Recolour n gives entry 52 + n for n from 1 to 19, otherwise none.
const TableCase gaTableCases[] = {
    {"light 255 is none", 255, 5, 0, -1, -1, -1},
    {"light 0", 0, 5, 0, 3, -1, -1},
    {"light 7 shares entry 3", 7, 5, 0, 3, -1, -1},
    {"light 8", 8, 5, 0, 4, -1, -1},
    {"light 254", 254, 5, 0, 34, -1, -1},
    {"light 0x1FF counts as 255", 0x1FF, 5, 0, -1, -1, -1},
    {"light 0x100 counts as 0", 0x100, 5, 0, 3, -1, -1},
    {"mode 0", 255, 0, 0, -1, 2, -1},
    {"mode 1", 255, 1, 0, -1, 1, -1},
    {"mode 2", 255, 2, 0, -1, 0, -1},
    {"mode 3", 255, 3, 0, -1, 65, -1},
    {"mode 4", 255, 4, 0, -1, 66, -1},
    {"mode 6", 255, 6, 0, -1, 67, -1},
    {"mode 7 with light 255 uses entry 70", 255, 7, 0, 70, -1, -1},
    {"mode 7 replaces the light's table", 40, 7, 0, 70, -1, -1},
    {"mode 8 has no table", 40, 8, 0, 8, -1, -1},
    {"mode -1 has no table", 40, -1, 0, 8, -1, -1},
    {"recolour 1", 255, 5, 1, -1, -1, 53},
    {"recolour 19, the last entry", 255, 5, 19, -1, -1, 71},
    {"recolour 20 lies past the record", 255, 5, 20, -1, -1, -1},
    {"recolour -1", 255, 5, -1, -1, -1, -1},
    {"recolour far past the record", 255, 5, 1 << 30, -1, -1, -1},
    {"all three", 100, 6, 7, 15, 67, 59},
};

// Turns the -1 of the table rows into the 0 that a null pointer has in the log.
long long EntryOrNull(int i) { return i < 0 ? 0 : Entry(i); }

TEST_F(Recording, TableChoiceOfTheLitSlots)
{
    // Only the address is compared, so the bytes are left unset.
    BYTE abOwnRecolor[256];
    for (const TableCase& c : gaTableCases) {
        // Worked out once per row, because the slots below must all arrive at the same choice.
        long long nLight = EntryOrNull(c.nLightEntry), nMode = EntryOrNull(c.nModeEntry);
        RecordingReset(WorkedCel());
        EXPECT_EQ(1, Table().gdiDrawSpriteRecolored(&tCel, 300, 300, c.nLight, c.nMode,
                                                    c.nRecolor));
        EXPECT_EQ(With(Measured(tCel),
                       MakeCall(REC_DRAW_CEL, {Addr(&tCel), 300, 300, 0, W, Addr(Buffer()), H, W,
                                               nLight, nMode, EntryOrNull(c.nRecolorEntry)})),
                  RecordedCalls())
            << c.pszWhat;

        /* Slots 32 and 33 choose the same light and mode tables and pass the host's own
         * recolour table; the sixth argument of slot 32 is never read. */
        Call expectedOwn = MakeCall(REC_DRAW_CEL, {Addr(&tCel), 300, 300, 0, W, Addr(Buffer()),
                                                   H, W, nLight, nMode, Addr(abOwnRecolor)});
        RecordingReset(WorkedCel());
        EXPECT_EQ(1, Table().gdiDrawSpriteEx(&tCel, 300, 300, c.nLight, c.nMode, abOwnRecolor));
        EXPECT_EQ(With(Measured(tCel), expectedOwn), RecordedCalls()) << c.pszWhat;
        // Zero, a negative value and the largest int must all give the same drawing call, which
        // shows that the argument has no influence.
        for (int nSixth : {0, -1, 0x7FFFFFFF}) {
            RecordingReset(WorkedCel());
            EXPECT_EQ(1, Table().gdiDrawSprite(&tCel, 300, 300, c.nLight, c.nMode, nSixth,
                                               abOwnRecolor));
            EXPECT_EQ(With(Measured(tCel), expectedOwn), RecordedCalls()) << c.pszWhat;
        }

        /* The banded draw takes the mode table only. */
        RecordingReset(WorkedCel());
        // This slot has no light argument, and mode 7 does not bring one in: in that row nMode is
        // 0, so both table arguments are expected to be 0.
        Table().gdiDrawSpriteRows(&tCel, 300, 300, 4, 9, c.nMode);
        EXPECT_EQ(With(Measured(tCel),
                       MakeCall(REC_DRAW_CEL_CLIPPED, {Addr(&tCel), 300, 300, 0, W,
                                                       Addr(Buffer()), H, W, 0, nMode, 4, 9, 0})),
                  RecordedCalls())
            << c.pszWhat;
    }
}

TEST_F(Recording, NullRecolorTableOfTheHostIsPassedOn)
{
    EXPECT_EQ(1, Table().gdiDrawSpriteEx(&tCel, 300, 300, 255, 5, nullptr));
    EXPECT_EQ(1, Table().gdiDrawSpriteRecolored(&tCel, 300, 300, 255, 5, 0));
    std::vector<Call> calls = RecordedCalls();
    // Each draw logs five calls before the drawing call, so two draws make 12 entries with the
    // drawing calls at index 5 and 11. The assertion also guards the indexing below.
    ASSERT_EQ(12u, calls.size());
    // A null table from the host and recolour index 0 must lead to the very same library call.
    EXPECT_EQ(calls[5], calls[11]);
    EXPECT_EQ(0, calls[5].anArgs[10]);
}

TEST_F(Recording, RecordReplacedOnlyByTheNextSetColorTables)
{
    ColorTables tHost;
    // The tables are shifted by one against the fixture's, so entry 65 holds fake table 66. Mode 3
    // then shows by the address whether the new record or the fixture's is in use.
    for (int i = 0; i < CT_ENTRIES; i++)
        tHost.apbTables[i] = &gabFakeTables[(i + 1) % CT_ENTRIES];
    Table().gdiSetColorTables(&tHost);
    tHost.apbTables[CT_REMAP_MODE3] = nullptr;  /* changing the host's copy does nothing */
    EXPECT_EQ(1, Table().gdiDrawSpriteEx(&tCel, 300, 300, 255, 3, nullptr));
    EXPECT_EQ(Entry(66), RecordedCalls().back().anArgs[9]);
}

// The only callback this test sets; its body is empty because the notification plays no part in
// the checks.
void __cdecl IgnoreBufferChanged(BYTE*, int, int, int) {}

// Does not use the fixture, whose SetUp installs the fake tables. The arguments would otherwise
// choose tables: light 0, mode 0 and recolour 1 stand for entries 3, 2 and 53, and the blend flag
// is on for the shadow.
TEST(RecordingFresh, TablesAreAbsentBeforeAnySetColorTables)
{
    // A process of its own keeps out tables set by earlier tests. Four draws with six calls each
    // give 24 entries, with the drawing calls at 5, 11, 17 and 23. Argument 10 of call 11 is not
    // checked, since the host itself passed null there.
    IN_FRESH_PROCESS({
        HostInfo tInfo = {};
        tInfo.bBlendEffects = 1;
        HostCallbacks tCallbacks = {};
        tCallbacks.pfnBufferChanged = IgnoreBufferChanged;
        ASSERT_EQ(1, Table().gdiInit(&tInfo, &tCallbacks));
        HWND hWnd = CreateTestWindow(1344, 700);
        ASSERT_EQ(1, Table().gdiOpenWindow(hWnd, 1));
        CelRef tCel = {};
        RecordingReset(WorkedCel());
        EXPECT_EQ(1, Table().gdiDrawSpriteRecolored(&tCel, 300, 300, 0, 0, 1));
        EXPECT_EQ(1, Table().gdiDrawSpriteEx(&tCel, 300, 300, 200, 7, nullptr));
        Table().gdiDrawSpriteRows(&tCel, 300, 300, 0, 5, 3);
        Table().gdiDrawSpriteShadow(&tCel, 300, 300);
        std::vector<Call> calls = RecordedCalls();
        ASSERT_EQ(24u, calls.size());
        for (int i : {8, 9, 10})
            EXPECT_EQ(0, calls[5].anArgs[i]) << "argument " << i;
        for (int i : {8, 9})
            EXPECT_EQ(0, calls[11].anArgs[i]) << "argument " << i;
        EXPECT_EQ(REC_DRAW_CEL_CLIPPED, calls[17].nOp);
        EXPECT_EQ(0, calls[17].anArgs[9]);
        EXPECT_EQ(REC_DRAW_CEL_SHADOW, calls[23].nOp);
        EXPECT_EQ(0, calls[23].anArgs[8]);
        Table().gdiCloseWindow();
        Table().gdiShutdown();
        DestroyTestWindow(hWnd);
    });
}

TEST_F(Recording, NoBackBufferNoLibraryCall)
{
    // The log was last cleared in SetUp, so the empty log expected at the end covers closing the
    // window as well. Without a buffer not even the preparation may be made.
    Close();
    ClipRect tClip = {0, 800, 0, 600};
    EXPECT_EQ(0, Table().gdiDrawSprite(&tCel, 300, 300, 255, 5, 0, nullptr));
    EXPECT_EQ(0, Table().gdiDrawSpriteEx(&tCel, 300, 300, 255, 5, nullptr));
    EXPECT_EQ(0, Table().gdiDrawSpriteRecolored(&tCel, 300, 300, 255, 5, 0));
    Table().gdiDrawSpriteRows(&tCel, 300, 300, 0, 5, 5);
    Table().gdiDrawSpriteShadow(&tCel, 300, 300);
    Table().gdiDrawSpriteClipped(&tCel, 300, 300, &tClip, 5);
    // The position is within the permitted range, so the 0 comes from the absent buffer.
    EXPECT_EQ(0, Table().gdiDrawAtPosition(100, 100));
    EXPECT_EQ(std::vector<Call>{}, RecordedCalls());
}

/* ---- the clipped draw ---- */

struct ClipCase {
    const char* pszWhat;
    ClipRect tClip;
    // nHeight replaces the worked cel's height; the width of 64 and the offsets stay.
    int nX, nY, nHeight;
    int nStage;           /* metrics asked: 2 W and H, 3 also OX, 4 also OY */
    // Expected after clamping to the buffer, so -20 to 900 becomes 0 to 800.
    int nLeft, nRight;    /* passed clip range */
    // nBottomCut counts the rows left out at the cel's bottom, nRowCount the rows then drawn above
    // them.
    int nBottomCut, nRowCount;  /* -1: no drawing call */
};
// With nY 220 and clip bottom 200 the cut is 220 - 200 - 1 = 19, leaving 100 - 19 = 81 rows. With
// nY 130 and clip top 50 nothing is cut and 130 - 50 + 1 = 81 rows remain. Both together, nY 250
// and height 300: cut 49, then 250 - 49 - 50 + 1 = 152 rows. The range 900 to 2000 becomes 900 to
// 800 and is rejected, as only the right side is limited to the width.
const ClipCase gaClipCases[] = {
    {"worked: bottom cut", {100, 300, 50, 200}, 200, 220, 100, 4, 100, 300, 19, 81},
    {"worked: top clipped", {100, 300, 50, 200}, 200, 130, 100, 4, 100, 300, 0, 81},
    {"worked: both", {100, 300, 50, 200}, 200, 250, 300, 4, 100, 300, 49, 152},
    {"worked: clamped sides", {-20, 900, 50, 200}, 200, 220, 100, 4, 0, 800, 19, 81},
    {"clamped top and bottom", {100, 300, -50, 5000}, 200, 650, 100, 4, 100, 300, 49, 51},
    {"left past right after clamping", {300, 299, 0, 600}, 200, 220, 100, 2, 0, 0, -1, -1},
    {"left past right, both outside", {900, 2000, 0, 600}, 200, 220, 100, 2, 0, 0, -1, -1},
    {"left equal right goes on", {232, 232, 0, 600}, 200, 220, 100, 4, 232, 232, 0, 100},
    {"left edge at right", {100, 168, 0, 600}, 200, 220, 100, 3, 0, 0, -1, -1},
    {"left edge one short of right", {100, 169, 0, 600}, 200, 220, 100, 4, 100, 169, 0, 100},
    {"right edge at left", {232, 300, 0, 600}, 200, 220, 100, 4, 232, 300, 0, 100},
    {"right edge one short of left", {233, 300, 0, 600}, 200, 220, 100, 3, 0, 0, -1, -1},
    {"top past bottom", {100, 300, 60, 59}, 200, 220, 100, 3, 0, 0, -1, -1},
    {"bottom edge at top", {100, 300, 220, 400}, 200, 220, 100, 4, 100, 300, 0, 1},
    {"bottom edge one short of top", {100, 300, 221, 400}, 200, 220, 100, 4, 0, 0, -1, -1},
    {"top edge at bottom", {100, 300, 0, 120}, 200, 220, 100, 4, 100, 300, 99, 1},
    {"top edge one past bottom", {100, 300, 0, 119}, 200, 220, 100, 4, 0, 0, -1, -1},
};

TEST_F(Recording, ClippedArithmeticAndReject)
{
    for (const ClipCase& c : gaClipCases) {
        RecScript t = WorkedCel();
        // Must precede the reset that hands the script to the double.
        t.nHeight = c.nHeight;
        RecordingReset(t);
        Table().gdiDrawSpriteClipped(&tCel, c.nX, c.nY, &c.tClip, 3);
        std::vector<Call> expected = {Prepare(tCel), Metric(REC_CEL_WIDTH),
                                      Metric(REC_CEL_HEIGHT)};
        // The stage shows where the slot gave up: an inverted left and right ends it before any
        // offset is asked, an inverted top and bottom only after the X offset.
        if (c.nStage >= 3)
            expected.push_back(Metric(REC_CEL_OFFSET_X));
        if (c.nStage >= 4)
            expected.push_back(Metric(REC_CEL_OFFSET_Y));
        // Zero rows never reach this branch from the table; a cel without height has its own test
        // below.
        if (c.nRowCount >= 0)
            expected.push_back(MakeCall(REC_DRAW_CEL_CLIPPED,
                                        {Addr(&tCel), c.nX, c.nY, c.nLeft, c.nRight,
                                         Addr(Buffer()), H, W, 0, Entry(65), c.nBottomCut,
                                         c.nRowCount, 0}));
        EXPECT_EQ(expected, RecordedCalls()) << c.pszWhat;
    }
}

TEST_F(Recording, ClippedPassesNoLightTableEvenForMode7)
{
    // The clip covers the whole buffer, so neither draw is rejected and each logs six calls, with
    // the drawing calls at 5 and 11.
    ClipRect tClip = {0, 800, 0, 600};
    Table().gdiDrawSpriteClipped(&tCel, 300, 300, &tClip, 7);
    Table().gdiDrawSpriteClipped(&tCel, 300, 300, &tClip, 2);
    std::vector<Call> calls = RecordedCalls();
    ASSERT_EQ(12u, calls.size());
    // In the lit slots mode 7 fills argument 8 with entry 70; here both table arguments stay 0.
    // The second draw, with mode 2, shows that a mode table is still passed.
    EXPECT_EQ(0, calls[5].anArgs[8]);
    EXPECT_EQ(0, calls[5].anArgs[9]);
    EXPECT_EQ(Entry(0), calls[11].anArgs[9]);
}

TEST_F(Recording, ClippedCelOfNoHeightInsideTheRangeIsAnAssertion)
{
    RecScript t = WorkedCel();
    // With height 0 and the bottom edge at 150, inside 50 to 200, the cel passes the edge tests
    // but has no rows to draw. The death test runs the call in a child process, so this one
    // survives the exit.
    t.nHeight = 0;
    RecordingReset(t);
    ClipRect tClip = {100, 300, 50, 200};
    EXPECT_EXIT(Table().gdiDrawSpriteClipped(&tCel, 200, 150, &tClip, 5), ExitedWithMinusOne,
                AssertionReport("ptClipRect->bottom > 0", "gdiSprite", 206));
}

/* ---- the shadow ---- */

struct ShadowCase {
    const char* pszWhat;
    int nX, nY;
    // Traced: nX 932 gives L 900 and box left 800, rejected; 931 gives 799, drawn. At nX 832 the
    // cel's own left edge is at 800, yet the box starts at 700 and the draw goes ahead. Vertically
    // the box top is nY - 50: 649 gives 599, drawn, and 650 gives 600, rejected.
    bool bOffsetYAsked, bDrawn;
};
/* Cel W 64, H 100, OX -32: L = x - 32, box left L - 100. */
const ShadowCase gaShadowCases[] = {
    {"box left at the width", (int)W + 132, 300, false, false},
    {"box left one short of the width", (int)W + 131, 300, true, true},
    {"own left edge at the width", (int)W + 32, 300, true, true},
    {"right edge at 0", -32, 300, true, true},
    {"right edge at -1, box further left", -33, 300, false, false},
    {"bottom at 0", 400, 0, true, true},
    {"bottom at -1", 400, -1, true, false},
    {"half box top one short of the height", 400, (int)H + 49, true, true},
    {"half box top at the height", 400, (int)H + 50, true, false},
};

TEST_F(Recording, ShadowBoxRejects)
{
    // With the flag off the slot passes no table, which fixes argument 8 at 0 in the calls
    // expected below.
    gTestHostInfo.bBlendEffects = 0;
    for (const ShadowCase& c : gaShadowCases) {
        RecordingReset(WorkedCel());
        Table().gdiDrawSpriteShadow(&tCel, c.nX, c.nY);
        std::vector<Call> expected = {Prepare(tCel), Metric(REC_CEL_WIDTH),
                                      Metric(REC_CEL_HEIGHT), Metric(REC_CEL_OFFSET_X)};
        if (c.bOffsetYAsked)
            expected.push_back(Metric(REC_CEL_OFFSET_Y));
        if (c.bDrawn)
            expected.push_back(MakeCall(REC_DRAW_CEL_SHADOW, {Addr(&tCel), c.nX, c.nY, 0, W,
                                                              Addr(Buffer()), H, W, 0, 0}));
        EXPECT_EQ(expected, RecordedCalls()) << c.pszWhat;
    }
}

TEST_F(Recording, ShadowTableFollowsTheHostFlagAtEachCall)
{
    // The 7 shows that any nonzero value counts as on; going back to 0 twice shows that the driver
    // does not keep an earlier state of the flag.
    for (int bFlag : {1, 0, 7, 0}) {
        gTestHostInfo.bBlendEffects = bFlag;
        RecordingReset(WorkedCel());
        Table().gdiDrawSpriteShadow(&tCel, 300, 300);
        EXPECT_EQ(bFlag ? Entry(0) : 0, RecordedCalls().back().anArgs[8]) << "flag " << bFlag;
    }
}

/* ---- slot 52 ---- */

TEST_F(Recording, DrawAtPassesThePixelAndPitchAndReturnsTheResult)
{
    // The first two positions are the corners of the permitted range, 1 and 1 up to 719 and 519.
    // The results include 0 and a negative value because the slot must hand back whatever the
    // library returns.
    struct { int nX, nY, nResult; } aCases[] = {{1, 1, 5}, {(int)W - 81, (int)H - 81, 0},
                                                {400, 300, -3}};
    for (auto c : aCases) {
        RecScript t = WorkedCel();
        t.nDrawAt = c.nResult;
        RecordingReset(t);
        EXPECT_EQ(c.nResult, Table().gdiDrawAtPosition(c.nX, c.nY));
        // The library gets one address instead of coordinates: for 400, 300 that is the buffer
        // plus 300 * 800 + 400 = 240400. The pitch is the buffer width.
        EXPECT_EQ(std::vector<Call>{MakeCall(REC_DRAW_AT,
                                             {Addr(Buffer() + c.nY * W + c.nX), W})},
                  RecordedCalls());
    }
}

TEST_F(Recording, DrawAtOutsideIsAnAssertion)
{
    // Both limits are exclusive: with a width of 800 the value 720 already fails, while 719 passes
    // in the test above. The texts and numbers must match the driver's report exactly.
    const char* pszX = "nX > 0 && nX < gnBufferWidth - 80";
    const char* pszY = "nY > 0 && nY < gnBufferHeight - 80";
    EXPECT_EXIT(Table().gdiDrawAtPosition(0, 10), ExitedWithMinusOne,
                AssertionReport(pszX, "gdiSprite", 424));
    EXPECT_EXIT(Table().gdiDrawAtPosition((int)W - 80, 10), ExitedWithMinusOne,
                AssertionReport(pszX, "gdiSprite", 424));
    EXPECT_EXIT(Table().gdiDrawAtPosition(10, (int)H - 80), ExitedWithMinusOne,
                AssertionReport(pszY, "gdiSprite", 425));
    EXPECT_EXIT(Table().gdiDrawAtPosition(10, 0), ExitedWithMinusOne,
                AssertionReport(pszY, "gdiSprite", 425));
    // Both coordinates are out of range here; the report names X, so X is tested first.
    EXPECT_EXIT(Table().gdiDrawAtPosition(0, 0), ExitedWithMinusOne,
                AssertionReport(pszX, "gdiSprite", 424));
}

/* The clip span handed to the library follows the display mode: 0 and the mode's width. */
TEST_F(Recording, ClipSpanFollowsTheDisplayMode)
{
    // Mode -4 is expected to give the same width as mode 2.
    const struct { int nMode; int nRight; } aModes[] = {{0, 640}, {3, 1344}, {2, 800}, {-4, 800}};
    for (const auto& m : aModes) {
        SCOPED_TRACE(m.nMode);
        Table().gdiChangeDisplayMode(0, m.nMode);
        // Clears the log after the mode change, so what is checked belongs to the draw alone.
        RecordingReset(WorkedCel());
        EXPECT_EQ(1, Table().gdiDrawSpriteEx(&tCel, 100, 100, 255, 0, nullptr));
        std::vector<Call> calls = RecordedCalls();
        // Stops the test here if nothing was logged, since back() on an empty vector is undefined.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(REC_DRAW_CEL, calls.back().nOp);
        EXPECT_EQ(0, calls.back().anArgs[3]);
        EXPECT_EQ(m.nRight, calls.back().anArgs[4]);
        RecordingReset(WorkedCel());
        Table().gdiDrawSpriteShadow(&tCel, 100, 100);
        ASSERT_FALSE(RecordedCalls().empty());
        EXPECT_EQ(0, RecordedCalls().back().anArgs[3]);
        EXPECT_EQ(m.nRight, RecordedCalls().back().anArgs[4]);
    }
}

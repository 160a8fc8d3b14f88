/*
 * Supplies the fixture and helpers that let a test script the library double, run a driver slot
 * and read back the calls it made. A script goes in through RecordingReset, the driver's slots
 * then call the double, and RecordedCalls copies its log into comparable values. SetUp opens the
 * window, installs the fake tables and resets the log last, so each test starts with an empty log
 * and the worked cel.
 */
#include "RecordingSide.h"

// Only the addresses matter: each byte stands for one table, so a logged pointer identifies its
// entry.
BYTE gabFakeTables[CT_ENTRIES];
void* const ghFakeCel = &gabFakeTables[1];

// Indexed by the operation number, so the order must follow the REC_ constants.
static const char* const gapszOps[] = {
    "NearestColor", "PrepareCel", "CelWidth", "CelHeight", "CelOffsetX", "CelOffsetY",
    "DrawCel", "DrawCelClipped", "DrawCelShadow", "DrawAt", "PrepareTile"};

void PrintTo(const Call& c, std::ostream* os)
{
    *os << (c.nOp >= 0 && c.nOp <= REC_PREPARE_TILE ? gapszOps[c.nOp] : "?") << "(";
    for (size_t i = 0; i < c.anArgs.size(); i++)
        *os << (i ? ", " : "") << c.anArgs[i];
    *os << ")";
}

void RecordingReset(const RecScript& tScript)
{
    static auto pfnReset = LibrarySymbol<PFNRECVQCMPRESET>("RecVqCmpReset");
    pfnReset(&tScript);
}

std::vector<Call> RecordedCalls()
{
    static auto pfnCount = LibrarySymbol<PFNRECVQCMPCALLCOUNT>("RecVqCmpCallCount");
    static auto pfnCalls = LibrarySymbol<PFNRECVQCMPCALLS>("RecVqCmpCalls");
    int n = pfnCount();
    // A negative count marks an overflow; the loop below then copies nothing.
    EXPECT_GE(n, 0) << "the double's log overflowed";
    std::vector<Call> calls;
    const RecCall* ptCalls = pfnCalls();
    for (int i = 0; i < n; i++)
        calls.push_back({ptCalls[i].nOp, LoggedArgs(ptCalls[i])});
    return calls;
}

std::vector<int> RecordedOps()
{
    return OpsOf(RecordedCalls());
}

void SetFakeColorTables()
{
    ColorTables tTables;
    for (int i = 0; i < CT_ENTRIES; i++)
        tTables.apbTables[i] = &gabFakeTables[i];
    Table().gdiSetColorTables(&tTables);
}

RecScript WorkedCel()
{
    RecScript t = {};
    t.nPrepareCel = 1;
    t.hCel = ghFakeCel;
    t.nWidth = 64;
    t.nHeight = 100;
    t.nOffsetX = -32;
    t.nOffsetY = 0;
    t.nPrepareTile = 1;
    return t;
}

void Recording::SetUp()
{
    DriverTest::SetUp();
    /* Without the double every expectation below would be meaningless. */
    LibrarySymbol<PFNRECVQCMPRESET>("RecVqCmpReset");
    // Mode 1 gives the 800 by 600 buffer.
    Open(1);
    SetFakeColorTables();
    RecordingReset(WorkedCel());
}

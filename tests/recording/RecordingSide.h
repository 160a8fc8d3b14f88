/* What the recording suites share: the double's log as comparable records, and a fixture
 * with an 800 x 600 buffer, a record of distinct table addresses and a scripted cel. */
#ifndef VQ_RECORDINGSIDE_H
#define VQ_RECORDINGSIDE_H

#include "CallLog.h"
#include "HostSide.h"
#include "LibrarySymbol.h"
#include "RecordingVqCMP.h"
#include <initializer_list>
#include <ostream>
#include <vector>

struct Call {
    int nOp;
    std::vector<long long> anArgs;
    bool operator==(const Call& o) const { return nOp == o.nOp && anArgs == o.anArgs; }
};
inline Call MakeCall(int nOp, std::initializer_list<long long> args) { return {nOp, args}; }
void PrintTo(const Call& c, std::ostream* os);

void RecordingReset(const RecScript& tScript);
std::vector<Call> RecordedCalls();
/* The operation codes of the log, in order. */
std::vector<int> RecordedOps();

/* The table entries are distinct addresses the double never reads. */
extern BYTE gabFakeTables[CT_ENTRIES];
inline long long Entry(int i) { return Addr(&gabFakeTables[i]); }
void SetFakeColorTables();

/* W 64, H 100, OX -32, OY 0: the cel of the worked values. */
RecScript WorkedCel();
extern void* const ghFakeCel;

class Recording : public DriverTest {
protected:
    void SetUp() override;
    CelRef tCel = {};
};

#endif

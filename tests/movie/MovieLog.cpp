/* The one log of all three doubles, in the video double's module: the other two record into
 * it through MovRecord, so the calls of all three stand in the order they were made. */
#include <windows.h>
#include <cstddef>
#include <cstring>
#include "MovieDoubles.h"

namespace {

constexpr int LOG_CAPACITY = 8192;

MovCall gatCalls[LOG_CAPACITY];
int gnCalls;
bool gbOverflow;

}  // namespace

extern "C" {

void __cdecl MovRecord(int nOp, int nArgs, const long long* pnArgs, const char* pszText)
{
    if (gnCalls == LOG_CAPACITY) {
        gbOverflow = true;
        return;
    }
    MovCall& t = gatCalls[gnCalls++];
    memset(&t, 0, sizeof t);
    t.nOp = nOp;
    t.nArgs = nArgs < MOV_MAX_ARGS ? nArgs : MOV_MAX_ARGS;
    memcpy(t.anArgs, pnArgs, sizeof(long long) * static_cast<size_t>(t.nArgs));
    if (pszText)
        strncpy(t.szText, pszText, sizeof t.szText - 1);
}

void __cdecl MovReset(void)
{
    gnCalls = 0;
    gbOverflow = false;
}

int __cdecl MovCallCount(void) { return gbOverflow ? -1 : gnCalls; }
const MovCall* __cdecl MovCalls(void) { return gatCalls; }

}  // extern "C"

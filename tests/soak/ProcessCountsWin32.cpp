/* The Windows side: GetGuiResources where the system keeps the count; committed private
 * pages summed from the address space. */
#include "ProcessCounts.h"
#include <windows.h>

/* Wine's GetGuiResources answers 0 with ERROR_CALL_NOT_IMPLEMENTED. Its handle table takes a
 * bare index (no generation in the high word) for whatever object lives in that entry, so the
 * live entries can be counted one by one instead. */
static unsigned CountHandleTable()
{
    unsigned nLive = 0;
    for (UINT_PTR uIndex = 1; uIndex < 0x10000; uIndex++)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(uIndex)))
            nLive++;
    return nLive;
}

unsigned GdiObjectCount()
{
    SetLastError(0);
    DWORD dwCount = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (dwCount == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED)
        return CountHandleTable();
    return dwCount;
}

uint64_t PrivateBytes()
{
    uint64_t nBytes = 0;
    MEMORY_BASIC_INFORMATION mbi;
    for (const BYTE* pb = nullptr; VirtualQuery(pb, &mbi, sizeof mbi) == sizeof mbi;) {
        if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE)
            nBytes += mbi.RegionSize;
        const BYTE* pbNext = static_cast<const BYTE*>(mbi.BaseAddress) + mbi.RegionSize;
        if (pbNext <= pb)
            break;
        pb = pbNext;
    }
    return nBytes;
}

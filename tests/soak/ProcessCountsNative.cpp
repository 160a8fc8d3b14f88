/* The native side: the layer's own handle table, and the kernel's account of the process. */
#include "ProcessCounts.h"
#include <windows.h>
#include <cstdio>
#include <unistd.h>

unsigned GdiObjectCount()
{
    return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
}

/* statm's sixth field: data and stack pages, what a leak of the heap or of mappings grows. */
uint64_t PrivateBytes()
{
    FILE* pf = fopen("/proc/self/statm", "r");
    if (!pf)
        return 0;
    unsigned long long anPages[6] = {};
    int nRead = fscanf(pf, "%llu %llu %llu %llu %llu %llu", &anPages[0], &anPages[1], &anPages[2],
                       &anPages[3], &anPages[4], &anPages[5]);
    fclose(pf);
    return nRead == 6 ? anPages[5] * (uint64_t)sysconf(_SC_PAGESIZE) : 0;
}

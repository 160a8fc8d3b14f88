/* Start-up, shut-down, the table and the exports, from the host's side. */
#include "HostSide.h"

TEST(Exports, TableIsTheSameEveryTimeAndAvailable)
{
    PFNGETDRIVERFUNCTIONS pfn = nullptr;
    (void)pfn;
    EXPECT_EQ(&Table(), Driver().pFuncs);
    EXPECT_EQ(1, Table().gdiAvailable());
}

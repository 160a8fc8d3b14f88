#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    /* Death tests start the program afresh instead of forking it, so that a child sees a
     * driver just loaded, as it always does on Windows. */
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

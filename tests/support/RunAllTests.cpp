/*
 * Runs the tests and reports skipped cases as kSkippedExitCode; a failure takes precedence.
 */
#include <gtest/gtest.h>

#include "support/TestMain.h"

int RunAllTests()
{
    const int failed = RUN_ALL_TESTS();
    if (failed == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return kSkippedExitCode;
    return failed;
}

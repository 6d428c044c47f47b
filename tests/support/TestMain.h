#pragma once

// The exit status of a test program whose cases all passed but some were
// skipped: ctest reports its entries as skipped (SKIP_RETURN_CODE, set
// from the same number in tests/CMakeLists.txt).
inline constexpr int kSkippedExitCode = MDN_TEST_SKIPPED_EXIT;

// RUN_ALL_TESTS, ending in kSkippedExitCode when no case failed and at
// least one was skipped.
int RunAllTests();

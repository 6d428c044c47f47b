// Cases that pass, skip and fail, for SkipReportTest.cmake: run only
// through it, never as a ctest entry of its own.
#include <gtest/gtest.h>

TEST(ProbePass, Passes)
{
    SUCCEED();
}

TEST(ProbeSome, Passes)
{
    SUCCEED();
}

TEST(ProbeSome, Skips)
{
    GTEST_SKIP() << "skipped on purpose";
}

TEST(ProbeMixed, Skips)
{
    GTEST_SKIP() << "skipped on purpose";
}

TEST(ProbeMixed, Fails)
{
    ADD_FAILURE() << "failed on purpose";
}

TEST(ProbeCases, Passes)
{
    SUCCEED();
}

TEST(ProbeCases, Skips)
{
    GTEST_SKIP() << "skipped on purpose";
}

/*
 * Loads the prediction library at run time, fetches its two functions and runs an hour of steps
 * through them, then checks the texts given for a missing file and a missing export. Loading and
 * function lookup fail separately: a library can load and still yield a null function.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../gps/AlmanacBuilder.h"
#include "gps/PredictionLibrary.h"

TEST(PredictionLibrary, LoadsRunsAndFrees)
{
    CPredictionLibrary lib;
    ASSERT_TRUE(lib.Load(NAVORIX_DIR)) << lib.GetErrorText();
    EXPECT_EQ(lib.GetPath(), std::string(NAVORIX_DIR) + "/libnavorix.so");
    const FnIniWAAS10 ini = lib.GetIniFunction();
    const FnComputePos compute = lib.GetComputeFunction();
    ASSERT_NE(ini, nullptr);
    ASSERT_NE(compute, nullptr);

    const std::vector<AlmanacRecord> gps = ToRecords(GpsConstellation(31));
    ASSERT_EQ(ini(gps.data(), 31, 2, nullptr, 0, nullptr, 0, 1, 1, 2), 1);
    // Raw storage of the 364 bytes a caller provides, larger than the result written into it.
    unsigned char block[364] = {};
    int navigable = 0;
    for (int minute = 0; minute < 60; ++minute) {
        EXPECT_EQ(compute(503808.0 + 60 * minute, 2, 38, 0.8, -1.2, 6096.0, 0, -1, -1, block), 0);
        const auto* r = reinterpret_cast<const PredictionResultBlock*>(block);
        navigable += r->navigationAvailable;
        EXPECT_TRUE(std::isfinite(r->protectionLevel));
    }
    EXPECT_EQ(navigable, 60);
    // ini and compute point into the library and must not be called after this.
    lib.Free();
    EXPECT_FALSE(lib.IsLoaded());
}

TEST(PredictionLibrary, MissingLibraryGivesTheUserText)
{
    CPredictionLibrary lib;
    EXPECT_FALSE(lib.Load("/nonexistent/folder"));
    // rfind with position 0 matches only at the start, so further detail may follow the fixed
    // text.
    EXPECT_EQ(lib.GetErrorText().rfind(CPredictionLibrary::kMissingText, 0), 0u) << lib.GetErrorText();
    EXPECT_EQ(lib.GetIniFunction(), nullptr);
    EXPECT_FALSE(lib.IsLoaded());
}

TEST(PredictionLibrary, MissingExportIsNamed)
{
    CPredictionLibrary lib;
    ASSERT_TRUE(lib.Load(NAVORIX_STUB_DIR)) << lib.GetErrorText();
    EXPECT_NE(lib.GetIniFunction(), nullptr);
    EXPECT_EQ(lib.GetComputeFunction(), nullptr);
    EXPECT_NE(lib.GetErrorText().find("fnComputePos"), std::string::npos) << lib.GetErrorText();
}

/*
 * Checks that a set of 32 satellite flags survives the settings store as decimal text. LoadSave(1,
 * ...) writes the mask and LoadSave(0, ...) replaces it; both reach the fixture's store, which is
 * installed as the program's own.
 */
#include <gtest/gtest.h>

#include "settings/SatBlackball.h"
#include "settings/SettingsFixture.h"
#include "support/TestEnv.h"

namespace {
using SatBlackball = SettingsFixture;
const char* kSection = "FMS1\\Excluded Satellites";
}  // namespace

TEST_F(SatBlackball, Satellites1And32StoreANegativeNumber)
{
    CSatBlackball set;
    set.SetFlag(0, 1);
    set.SetFlag(31, 1);
    EXPECT_EQ(set.GetMask(), 0x80000001u);
    set.LoadSave(1, kSection);
    // Flags 0 and 31 give 0x80000001, which as a signed 32-bit number is -2147483648 + 1.
    EXPECT_EQ(Reread()->GetProfileString(kSection, "GPS Exclude"), "-2147483647");

    CSatBlackball loaded;
    loaded.SetFlag(5, 1);  // cleared by the load
    loaded.LoadSave(0, kSection);
    EXPECT_EQ(loaded.GetMask(), 0x80000001u);
    EXPECT_EQ(loaded.GetFlag(0), 1);
    EXPECT_EQ(loaded.GetFlag(31), 1);
    EXPECT_EQ(loaded.GetFlag(5), 0);
}

TEST_F(SatBlackball, StoredTextsReadLikeStrtoul)
{
    struct Row {
        const char* text;
        std::uint32_t mask;
    };
    const Row rows[] = {
        {"0", 0},
        {"abc", 0},
        {"", 0},
        {"12xyz", 12},
        {"  +5", 5},
        {"-1", 0xFFFFFFFFu},
        {"-2147483647", 0x80000001u},
        {"4294967295", 0xFFFFFFFFu},
        {"99999999999", 0xFFFFFFFFu},
        {"-99999999999", 0xFFFFFFFFu},
    };
    // Text out of range saturates to all ones whatever its sign, while -1 gets there by wrapping.
    for (const Row& r : rows) {
        store.WriteProfileString(kSection, "GPS Exclude", r.text);
        CSatBlackball set;
        set.LoadSave(0, kSection);
        EXPECT_EQ(set.GetMask(), r.mask) << r.text;
    }
    // With no stored value the load clears every flag instead of keeping the earlier ones.
    store.DeleteValue(kSection, "GPS Exclude");
    CSatBlackball set;
    set.SetAll(1);
    set.LoadSave(0, kSection);
    EXPECT_EQ(set.GetMask(), 0u);
}

TEST(SatBlackballFlags, SetAllAssignAndBounds)
{
    CSatBlackball a;
    a.SetAll(1);
    EXPECT_EQ(a.GetMask(), 0xFFFFFFFFu);
    CSatBlackball b;
    b = a;
    EXPECT_EQ(b.GetMask(), 0xFFFFFFFFu);
    a.SetAll(0);
    EXPECT_EQ(b.GetMask(), 0xFFFFFFFFu);  // a copy, not a view

    // Valid indexes are 0 to 31; each bad one logs an assertion and changes nothing.
    CCapturedErrLog log;
    EXPECT_EQ(b.GetFlag(32), 0);
    b.SetFlag(-1, 0);
    EXPECT_EQ(log.Assertions(), 2);
    EXPECT_EQ(b.GetMask(), 0xFFFFFFFFu);
}

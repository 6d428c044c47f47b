#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "platform/core/SettingsStore.h"
#include "support/TempDir.h"

// A settings store in a temporary folder, installed as the program's store
// for the test.
class SettingsFixture : public ::testing::Test {
protected:
    CTempDir dir;
    std::string storePath = dir.File("config/KRVC/Meridane 25.ini");
    CSettingsStore store;

    void SetUp() override
    {
        ASSERT_TRUE(store.Open(storePath));
        m_prev = SetProfileStore(&store);
    }
    void TearDown() override { SetProfileStore(m_prev); }

    // What the next run reads: a fresh store on the same file.
    std::unique_ptr<CSettingsStore> Reread() const
    {
        auto s = std::make_unique<CSettingsStore>();
        EXPECT_TRUE(s->Open(storePath));
        return s;
    }
    // Installs a fresh store read from the file.
    void Reopen() { ASSERT_TRUE(store.Open(storePath)); }

private:
    CSettingsStore* m_prev = nullptr;
};

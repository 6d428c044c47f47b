#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "DATABASE/NAVDB/NavDataInstall.h"
#include "DATABASE/SETS/DiskSetImport.h"
#include "tools/navdbbuild/NavDbBuilder.h"
#include "tools/navdbbuild/NavDbDescription.h"

// An import's UI that asks for no further disk and shows nothing.
class CQuietImportUi : public IDiskImportUi {
public:
    bool PromptForDisk(const std::string&, std::string&) override { return false; }
    void SourceRead(const std::string&) override {}
};

// An install's UI that shows nothing and answers a prompt for the next
// disk with m_next (none where empty).
class CQuietInstallUi : public INavInstallUi {
public:
    void SetStatus(const std::string&) override {}
    void SetStatus3(const std::string&) override {}
    void ShowDiskProgress(unsigned) override {}
    void SetDiskProgress(int) override {}
    void ShowFileProgress(unsigned) override {}
    void SetFileProgress(int) override {}
    bool IsCancelled() override { return false; }
    bool PromptForDisk(const std::string&, std::string& folder) override
    {
        folder = m_next;
        return !folder.empty();
    }
    std::string m_next;
};

// A navigation disk of the builder (disk: its number in the series, the
// series in the high nibble) in folder, holding records; extra header
// fields override the defaults ("format=0 stem=STD").
inline void MakeNavDisk(const std::string& folder, int disk, const std::string& records,
                        const std::string& extra = "")
{
    std::filesystem::create_directories(folder);
    CNavDbDescription desc;
    std::string error;
    const std::string header =
        "header group=0 cycle=301 expires=2030-01-28 name=HDR0301.000 disk=" + std::to_string(disk) +
        " stem=DISK" + std::to_string(disk >> 4) + " " + extra;
    ASSERT_TRUE(ParseNavDbDescription(header + "\nregion USA\n" + records, desc, error)) << error;
    ASSERT_TRUE(WriteNavDbFolder(desc, folder, error)) << error;
}

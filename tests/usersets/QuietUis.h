#pragma once

#include <string>

#include "DATABASE/NAVDB/NavDataInstall.h"
#include "DATABASE/SETS/DiskSetImport.h"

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

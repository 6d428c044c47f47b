#pragma once

#include <functional>
#include <string>
#include <vector>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "support/TempDir.h"

// A navigation-database folder written by the builder from a description.
class CNavFolder {
public:
    explicit CNavFolder(const std::string& description);
    const std::string& Path() const { return m_dir.Path(); }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    // Written file names, header file first.
    const std::vector<std::string>& Files() const { return m_files; }
    std::string FilePath(std::size_t i) const { return File(m_files.at(i)); }

private:
    CTempDir m_dir;
    std::vector<std::string> m_files;
};

// Records what the load reports through its callbacks (plain function pointers).
struct CLoadLog {
    static CLoadLog* s_current;
    std::vector<int> fileProgress;
    std::vector<int> totalProgress;
    std::vector<std::string> status0;  // running texts
    std::vector<std::string> status1;  // expiry text
    int cancel = 0;
    // Sets the cancel flag when a line-0 text starting so is reported.
    std::string cancelOnStatus;
    // Sets the cancel flag at the n-th file-progress call (1-based; 0 never).
    int cancelAtFileProgress = 0;
    // Called with every line-0 text as it is reported.
    std::function<void(const std::string&)> onStatus;

    CLoadLog() { s_current = this; }
    ~CLoadLog() { s_current = nullptr; }
    CLoadLog(const CLoadLog&) = delete;
    CLoadLog& operator=(const CLoadLog&) = delete;

    static void OnFile(int percent);
    static void OnTotal(int percent);
    static void OnStatus(const char* text, int line);

    int Load(CJeppesenDBSet& set, const std::string& folder, bool headerOnly = false)
    {
        return set.LoadDirectory(folder, OnFile, OnTotal, OnStatus, &cancel, headerOnly);
    }
};

// Flips every bit of one byte of a file.
void FlipByte(const std::string& path, std::size_t offset);

#pragma once

#include <string>

#include "navorix/Navorix.h"

// The prediction library, opened by name for one prediction run and freed
// after it: first from the program's own folder, then from the library
// folder of an installed program (kInstalledFolder, relative to the
// program's folder), then by the system's library search (the program's run
// path included). Failures leave a text for the user.
class CPredictionLibrary {
public:
    // What the user is told when the library cannot be opened.
    static constexpr const char* kMissingText = "Unable to run prediction, see if NAVORIX.DLL exists";
    // Where an installed program keeps the library: PREFIX/lib/mdn beside PREFIX/bin.
    static constexpr const char* kInstalledFolder = "../lib/mdn";

    CPredictionLibrary() = default;
    ~CPredictionLibrary() { Free(); }
    CPredictionLibrary(const CPredictionLibrary&) = delete;
    CPredictionLibrary& operator=(const CPredictionLibrary&) = delete;

    // Opens the library from the program's folder, else by name.
    bool Load();
    // Opens the library from the given folder (the program's), else by name.
    bool Load(const std::string& folder);
    bool IsLoaded() const { return m_handle != nullptr; }
    void Free();

    // The exports; null when missing (GetErrorText then says why).
    FnIniWAAS10 GetIniFunction() { return reinterpret_cast<FnIniWAAS10>(Find(kNavorixIniName)); }
    FnComputePos GetComputeFunction() { return reinterpret_cast<FnComputePos>(Find(kNavorixComputeName)); }

    // The text of the last failure: kMissingText followed by the system's
    // reason when the library could not be opened, the system's text when
    // an export is missing.
    const std::string& GetErrorText() const { return m_error; }
    // The path the library was opened from.
    const std::string& GetPath() const { return m_path; }

private:
    void* Find(const char* name);

    void* m_handle = nullptr;
    std::string m_path;
    std::string m_error;
};

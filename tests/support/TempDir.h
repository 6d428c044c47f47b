#pragma once

#include <map>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Whole-file helpers for tests.
std::vector<unsigned char> ReadAllBytes(const std::string& path);
void WriteAllBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::string ReadAllText(const std::string& path);

// The plain files of a folder (links and folders left out) with their
// bytes, and every name in it, sorted; the entry named except left out.
std::map<std::string, std::vector<unsigned char>> PlainFilesIn(const std::string& folder,
                                                               const std::string& except);
std::vector<std::string> NamesIn(const std::string& folder, const std::string& except);

// Whether path names a file in folder as it stands now, a path through a
// held descriptor (/proc/self/fd/N/NAME) by where that folder stands.
bool IsFileIn(const std::string& folder, const std::string& path);

/*
 * Makes and removes a temporary folder, and offers helpers that read, write and list files whole,
 * or tell whether a path lies in a folder. The helpers keep no state and take any path, not just
 * one from CTempDir.
 */
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

CTempDir::CTempDir()
{
    // mkdtemp replaces the six X in place, so the string must be writable and holds the final name
    // afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "mdn-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

CTempDir::~CTempDir()
{
    // The overload with an error code does not throw on a failed removal, which in a destructor
    // would end the program.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::vector<unsigned char> ReadAllBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty result, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteAllBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadAllText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, std::vector<unsigned char>> PlainFilesIn(const std::string& folder,
                                                               const std::string& except)
{
    // is_regular_file follows links, so a link to a plain file has to be ruled out separately.
    std::map<std::string, std::vector<unsigned char>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink() && entry.path().filename() != except)
            files[entry.path().filename().string()] = ReadAllBytes(entry.path().string());
    return files;
}

std::vector<std::string> NamesIn(const std::string& folder, const std::string& except)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != except)
            names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order; sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

bool IsFileIn(const std::string& folder, const std::string& path)
{
    std::string at = path;
    if (at.starts_with("/proc/self/fd/")) {
        std::error_code ec;
        // For /proc/self/fd/7/a.txt the search starts at the 7, so held is /proc/self/fd/7. If
        // that links to /tmp/x, at becomes /tmp/x/a.txt.
        const std::string held = at.substr(0, at.find('/', sizeof "/proc/self/fd/" - 1));
        const std::filesystem::path target = std::filesystem::read_symlink(held, ec);
        if (ec)
            return false;
        at = target.string() + at.substr(held.size());
    }
    // The added slash keeps /tmp/xy/a from counting as in /tmp/x. Only text is compared: the file
    // need not exist, and one in a subfolder counts too.
    return at.starts_with(folder + "/");
}

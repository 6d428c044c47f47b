#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

// The entries of a folder, read to the end. False, with the error, when the
// folder cannot be opened or reading it fails part way; the entries then
// hold what was read before the failure. Never throws.
bool ListFolderEntries(const std::string& folder, std::vector<std::filesystem::directory_entry>& entries,
                       std::error_code& ec);

// For a folder that is there and that this account may not list or whose
// files it may not reach, or a path behind a folder it may not enter
// (EACCES, EPERM): the words for it, the path (without "." and ".."
// steps), the folder that may not be entered and what to do; empty where
// the folder can be read or fails otherwise.
std::string FolderNotReadableText(const std::string& folder);

// What reaches a folder: an open reads it, a save writes it.
enum class EFolderReach { open, save };
// For a path this account may not reach because a folder on its way may
// not be entered: the words for it, the path (without "." and ".." steps),
// the folder that may not be entered (the last one reached) and what to
// do. The one text of the opens and the saves.
std::string FolderNotReachedText(const std::string& path, EFolderReach reach);

// Test seam: while set, a listing of a folder for which the hook answers
// true fails with EIO after its first entry, as a read error of the
// folder would. An empty function removes it.
void SetFolderListingFault(std::function<bool(const std::string& folder)> fault);
// Whether the listing seam fails a listing of folder (for listings made
// otherwise, through a held descriptor).
bool IsFolderListingFaulted(const std::string& folder);

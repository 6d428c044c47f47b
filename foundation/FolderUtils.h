#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CHeldFolder;

// File and folder work of saving, exporting, importing and installing
// database sets. Paths are absolute; nothing here changes the process's
// current directory, and no path reaches a shell.

// Copies a file; 1 copied, 0 failed. The copy goes to a temporary file
// beside the target that replaces it only when complete, so a failed copy
// leaves an existing target as it was and no partial file behind.
int CopyDataFile(const std::string& source, const std::string& target);
// The same of the regular file open as in (read from its offset to its
// end); source names it in the error log.
int CopyOpenFile(int in, const std::string& source, const std::string& target);

// 1 when the path names a folder that can be entered, else 0 (an empty or
// relative path included).
int ChangeDriveDir(const std::string& path);

// Creates every missing folder of an absolute path (with or without a
// trailing '/'); 1 when the whole path exists as a folder afterwards, 0
// otherwise (an empty or relative path included).
int MakeDirectoryPath(const std::string& path);

// Lists the regular files of a folder whose names match a pattern ('*' any
// run, '?' one character, letters in either case; "*.*" matches every name
// as "*" does). out receives the names upper-cased; actualNames, when
// given, the same names as they are on disk, in the same order (sorted by
// the upper-cased name). others, when given, receives the matching names
// (as on disk) of the entries that are not regular files: folders, pipes,
// devices, dangling links and entries whose type cannot be read. 0 when
// out is null or the folder cannot be read.
int ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>* out,
              std::vector<std::string>* actualNames = nullptr, std::vector<std::string>* others = nullptr);
// The same of a folder held, listed through its descriptor (a fresh open of
// it); a link is no regular file here, but one of others, never followed.
int ListHeldFiles(const CHeldFolder& folder, const std::string& pattern, std::vector<std::string>* out,
                  std::vector<std::string>* actualNames = nullptr,
                  std::vector<std::string>* others = nullptr);

// Clears a folder of the files of database sets (numbered files, NAME.NNN:
// IsSetFileName) before a set is written to it. When it also holds files
// the system does not know, the user is asked first, with the names of the
// files that will go (unless bDontShowDiskNotEmpty, the setting
// "DontShowDiskNotEmpty"); those files, the system's text and index files
// (names ending in "TXT", "1MM" or "FSC") and a Mac's companions ("._NAME")
// and Finder file (".DS_Store"), not asked about, are never deleted, nor are sub-folders. Header files (of
// any kind of set: IsAnySetHeaderName) go first, so that a clearing stopped part way leaves no set behind. 1
// cleared or nothing to clear (then nothing is asked); 0 for the file-system root, a folder that cannot be
// read, No, or a file that cannot be deleted (a message names it; the files after it stay).
int ClearExportFolder(const std::string& folder, bool bDontShowDiskNotEmpty = false);
// The same of a folder held (the folder at path, a link there not
// followed, is held first): listed and each file removed through its
// descriptor, one entry at a time; a link among its entries is no file and
// stays.
int ClearExportFolder(const CHeldFolder& folder, bool bDontShowDiskNotEmpty = false);

// The folder a text chosen in a folder browser stands for: the folder of an
// existing regular file the text names, otherwise the text itself.
std::string FolderOfChosenPath(const std::string& text);

// A path made whole: a relative one taken from the current folder, then
// cleaned of "." and ".." steps and of doubled and closing '/'s as the
// kernel reads them, so that it names what the path names whether or not
// that exists yet: a ".." after a link is taken from where the link points
// (that part then written as its real path). A ".." after nothing, or a
// "." or ".." after a file, which the kernel refuses, stays with the rest
// after it.
// Empty where the current folder cannot be read.
std::string WholePath(const std::string& path);
// Whether a path is relative: not empty and not starting at '/'.
bool IsRelativePath(const std::string& path);
// The refusal of a folder named from the current folder, which cannot be
// read: the folder and what to do.
std::string RelativeFolderRefusal(const std::string& folder);

// Whether a file name matches a pattern as ListFiles matches it.
bool MatchFilePattern(const std::string& name, const std::string& pattern);

// Total capacity and free space in bytes of the file system holding a folder,
// in 64 bits (a large stick must not wrap); false when it cannot be asked.
bool GetDiskSpace(const std::string& folder, std::uint64_t* capacity, std::uint64_t* freeBytes);

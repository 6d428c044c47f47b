#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Which files of a folder make a database set, and which of them is its
// header, for each kind of set: the one rule of the loaders, the saves,
// the folder writer's predicates, the import, the export and the install.
// Names are compared without regard to case: a listing upper-cases them,
// and a set copied by another tool or on a stick may hold lower case.
//
// The files of a set are its numbered files, NAME.NNN (".000" to ".999"),
// the header among them; they are what a save or an install replaces. A
// companion file, "._NAME" (the metadata a Mac keeps beside each file of a
// folder it touched), is no file of any set, whatever it names. A header
// name is a set file name that holds the kind's mark; the set's header is
// the first header name of a listing (sorted by the upper-cased name). The
// set's other files are its members, each known by its base name.
enum class ESetFiles {
    navigation,  // mark "HDR" (HDR1508.000)
    company,     // mark "HDR" (HDRUSRDB.000; HDR.000 of older disks)
    pilot,       // mark "HDRUSRDB"
    flightPlan,  // mark "HDRFPLAN"
};

// A companion file: "._NAME".
bool IsCompanionFileName(std::string_view name);
// The file a Mac's Finder leaves in every folder it showed: ".DS_Store"
// (any letter case). No file of any set either.
bool IsFinderFileName(std::string_view name);
// A file of a set, its header or a member: NAME.NNN, no companion.
bool IsSetFileName(std::string_view name);
// A header name of the kind.
bool IsSetHeaderName(ESetFiles kind, std::string_view name);
// A header name of any kind of set (a set file name holding "HDR"): what
// an export takes off a disk first.
bool IsAnySetHeaderName(std::string_view name);
// A member name: a set file name that is no header name of the kind.
bool IsSetMemberName(ESetFiles kind, std::string_view name);
// The same for the file a path names (its last part; the path is not
// parsed further).
bool IsSetFilePath(std::string_view path);
bool IsSetHeaderPath(ESetFiles kind, std::string_view path);
// A navigation cycle's own header name: a navigation header name that is
// no user set's ("HDRUSRDB") and longer than "HDR.000" (older company disks).
bool IsNavCycleHeaderName(std::string_view name);
// The base name of a set file name, the name without its number ("WPTREF"
// of "WPTREF.002"); empty for another name.
std::string SetFileBase(std::string_view name);
// The number of a set file name (16 of "STAR.016"); -1 for another name.
int SetFileNumber(std::string_view name);
// The set's header among a listing's names: the index of the first header
// name, names.size() when there is none.
std::size_t FindSetHeader(ESetFiles kind, const std::vector<std::string>& names);

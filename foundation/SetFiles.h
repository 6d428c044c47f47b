#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Which files of a folder make a database set, and which of them is its
// header, for each kind of set: the one rule of the loaders, the saves,
// the folder writer's predicates, the import, the export and the install.
// Names are compared without regard to case: a listing upper-cases them,
// and a set copied by another tool or on a stick may hold lower case.
//
// The files of a set are its numbered files, NAME.NNN (".000" to ".999");
// they are what a save or an install replaces. A header name is a numbered
// name that holds the kind's mark; the set's header is the first header
// name of a listing (sorted by the upper-cased name). Every other numbered
// file is a member name (the company and pilot loaders further take their
// members by base name).
enum class ESetFiles {
    navigation,  // mark "HDR" (HDR1508.000)
    company,     // mark "HDR" (HDRUSRDB.000; HDR.000 of older disks)
    pilot,       // mark "HDRUSRDB"
    flightPlan,  // mark "HDRFPLAN"
};

// A numbered file: NAME.NNN.
bool IsSetFileName(const std::string& name);
// A header name of the kind.
bool IsSetHeaderName(ESetFiles kind, const std::string& name);
// A header name of any kind of set (a numbered name holding "HDR"): what
// an export takes off a disk first.
bool IsAnySetHeaderName(const std::string& name);
// A numbered name that is no header name of the kind.
bool IsSetMemberName(ESetFiles kind, const std::string& name);
// The set's header among a listing's names: the index of the first header
// name, names.size() when there is none.
std::size_t FindSetHeader(ESetFiles kind, const std::vector<std::string>& names);

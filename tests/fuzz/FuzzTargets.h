#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CJeppesenDBSet;

// The readers of outside data as fuzz targets: each takes one input of any
// bytes and must neither crash nor hang. The libFuzzer drivers (Fuzz*.cpp,
// built with clang) and the regression test call the same functions.
//
// navmember: byte 0 picks the group and the member of a builder-made
//            folder; the rest replaces that member file, its length field
//            and checksums recomputed, and the folder is loaded, queried,
//            written and loaded again.
// navdecoder: byte 0 picks a member database class and group; the rest is
//            read as its file, checksums recomputed, then queried.
// navheader: the header file of a builder-made folder.
// almanac:   a YUMA almanac text.
// settings:  a settings store file.
struct CFuzzTarget {
    const char* name;
    int (*run)(const std::uint8_t* data, std::size_t size);
};
const std::vector<CFuzzTarget>& FuzzTargets();
const CFuzzTarget* FindFuzzTarget(const std::string& name);

// The targets over user sets and the other readers (UserFuzzTargets.cpp):
// companyset, pilotset: byte 0 picks the system type (2 or 3) and the
//            member of a builder-made set; the rest replaces that member
//            file, its checksums recomputed; the set is loaded, every
//            record looked up and shown, saved and loaded again.
// routeimport, waypointimport: byte 0 picks the set (bit 0 pilot, bit 1
//            system type 3); the rest is the text file imported into it.
// gpsreport: a prediction report file; what reads is written and read back.
// fplanstring: a flight-plan tagged text built into a pilot set.
// fplanset:  byte 0 the system type, the rest the waypoint lines of a
//            flight-plan set, whose files are built and written.
// exportheader: byte 0 the checksum kind (bit 0) and whether the checksum
//            is made to hold (bit 1); the rest a user header file given the
//            disk byte of one medium (SetSingleMediumDiskByte).
// userdiskheader: byte 0 the kind, system type and whether the checksum
//            is made to fit; the rest is an import disk's header file,
//            checked and imported from.
// navdiskheader: byte 0 the system type and the disk's other files; the
//            rest is a navigation data disk's header file, checked as the
//            installation checks it.
const std::vector<CFuzzTarget>& UserFuzzTargets();
std::vector<std::vector<std::uint8_t>> UserFuzzSeeds(const std::string& target);

// Every lookup and listing of a loaded set on each of its records.
void ExerciseNavSet(CJeppesenDBSet& set);

// Seed inputs of a target, from builder output.
std::vector<std::vector<std::uint8_t>> FuzzSeeds(const std::string& target);

// Scratch space of the process, under TMPDIR and removed at exit: a folder
// below it created empty, the path of a file in it.
std::string FreshScratchFolder(const std::string& name);
std::string ScratchPath(const std::string& name);
// Whole files (an unreadable one is empty).
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::uint8_t* data, std::size_t size);

// Recomputes a member file's file-length field and its checksums by the
// group's rules (nothing when the file is too short for its headers).
void FixMemberChecksums(std::vector<std::uint8_t>& file, int group);

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DiskSeries.h"

// The import of a company or pilot set from the disks of an export: each
// disk's header is checked (kind, version, disk order, the series it
// belongs to), every member the headers announce is checked and copied
// into a folder beside the destination, the copy is written as a set held
// on one medium and opened, and only then replaces the destination's set.

// What a disk's header file says.
struct CDiskHeader {
    long long date = 0;  // expiration date, seconds
    int diskCount = 0;
    int diskNumber = 0;
    int formatCode = 0;
    int version = 0;
    long long modified = 0;  // when the set was written: the same on every disk of a series
    std::uint32_t contentMask = 0;
    int mode = 4;                      // the set mode the header was read in
    std::string fileName;              // as on disk
    std::vector<unsigned char> bytes;  // the whole file
};

// What the import asks of the user while it runs.
class IDiskImportUi : public IDiskPrompt {
public:
    // A disk folder was read (the settings' "Import Export Path").
    virtual void SourceRead(const std::string& folder) = 0;
};

// Reads the header file of a disk among the listed (upper-cased) names of
// its folder and checks it can be read by the system type in force; shows
// the failure's message. True and the fields when it passes.
bool CheckCompanyDiskHeader(const std::string& folder, const std::vector<std::string>& names, int systemType,
                            CDiskHeader& out);
bool CheckPilotDiskHeader(const std::string& folder, const std::vector<std::string>& names, CDiskHeader& out);

// Whether a disk's header belongs to the series whose disk 1 gave first:
// every byte but the checksum and the disk byte is the same.
bool IsSameDiskSeries(const CDiskHeader& first, const CDiskHeader& disk);

// The base names of the members an export writes for a header's content
// mask in a set mode (pilot: with their reference members), in file order.
std::vector<std::string> AnnouncedMembers(bool company, std::uint32_t contentMask, int mode);
// Whether a member base name belongs to such a set: announced, or a
// reference member a pilot set of mode 0 or 1 may have with an announced one.
bool IsMemberOfSet(bool company, std::uint32_t contentMask, int mode, const std::string& base);

// The import into the destination folder (absolute), starting at the
// source folder, asking for further disks through ui. Shows every failure's
// message; false leaves the destination as it was. True: the destination
// holds the set, written as held on one medium, and it opens; numbered
// files that are no member of the set are left out and named. With chosen,
// the destination as taken at the user's choice (ImportDiskSeries).
bool ImportUserDiskSet(bool company, int systemType, const std::string& source,
                       const std::string& destination, IDiskImportUi& ui,
                       const CFolderIdentity* chosen = nullptr);

// What an import must know before an open set of the kind is asked about
// or closed: the destination held by another writer (looked at without
// waiting: told, false) and a first disk. A disk that cannot be read or is
// not the first disk of a set of the kind is told and asked for again, as
// the import asks, until one is in (true, source its folder) or the user
// cancels (false).
bool UserDiskImportCanStart(bool company, int systemType, std::string& source, const std::string& destination,
                            IDiskImportUi& ui);

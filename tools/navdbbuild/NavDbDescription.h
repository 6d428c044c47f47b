#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "platform/core/Time.h"

class CBaseDatabase;
struct CNavDbDeferred;  // NavDbAirways.cpp
class CProcSection;

// What a navigation-database folder holds, as the builder writes it: the
// header fields and the member files in folder order.

struct CNavDbHeaderDesc {
    int group = 2;        // 0, 2 or 3
    int cycle = -1;       // -1: a cycle of the group's range
    std::string region1;  // blank padded to 12
    std::string region2;
    std::int64_t areas = -1;      // -1: the regions of the member files
    std::int64_t fileKinds = -1;  // -1: one bit for each kind written
    std::uint32_t reserved = 0;
    int disk = 0x11;  // disk 1 of 1
    int format = 8;
    int expiresYear = 2037, expiresMonth = 12, expiresDay = 31;
    std::string revision = "A";
    std::string special;         // group 3
    std::string name;            // header file name; empty: "HDR%04d.000" of the cycle
    std::string stem = "NAVDB";  // member files: stem + ".%03d"
};

// One member file. Records of the kinds the builder knows are kept as
// record objects and written by the kind's own database; "raw" files hold
// opaque records of any type code.
struct CNavDbFileDesc {
    int kind = 0;
    int region = 0;     // region nibble 0x00-0xF0
    int typeCode = -1;  // -1: from kind and region
    std::string name;   // empty: the folder's stem and the next number
    int capacity = -1;  // -1: the record count
    // Raw files.
    bool raw = false;
    int recordLength = 0;
    std::vector<unsigned char> rawRecords;  // count x recordLength bytes
    // Record files; for kinds that belong to an airport, the airport
    // identifier of each record.
    std::vector<std::unique_ptr<CBaseDBRec>> records;
    std::vector<std::string> airports;
    // Fills a database whose data are not record objects (plain names).
    std::function<void(CBaseDatabase&)> fill;
    // Procedure files (SID, STAR, approach): their records (NavDbProcedures.h).
    std::shared_ptr<CProcSection> procedures;

    int RecordCount() const
    {
        return raw ? (recordLength > 0 ? static_cast<int>(rawRecords.size()) / recordLength : 0)
                   : static_cast<int>(records.size());
    }
    std::uint16_t TypeCode() const;
};

class CNavDbDescription {
public:
    CNavDbHeaderDesc header;
    std::vector<std::unique_ptr<CNavDbFileDesc>> files;
    // Lines that refer to points by identifier (airways, plain names),
    // resolved once the point files are sorted (NavDbAirways.h).
    std::shared_ptr<CNavDbDeferred> deferred;
    // The procedure file the procedure lines go to (the last sid, star or approach line).
    CNavDbFileDesc* procedureFile = nullptr;

    // The file of records of a kind in a region, created at the end of the
    // folder when there is none yet.
    CNavDbFileDesc& FileFor(int kind, int region);
    CNavDbFileDesc& AddRawFile(int kind, int region, int recordLength, int count, unsigned char fill);
    CTime ExpirationDate() const;
    int Cycle() const;
};

// Reads a description; false with a message naming the line on error.
//
//   # comment
//   header group=2 cycle=801 region1="NORTH AMERICA" region2="" expires=2030-01-28
//          revision=A special="SPECIAL" areas=CAN,USA filekinds=0x1F reserved=0
//          disk=0x11 format=8 name=HDR0801.000 stem=NAVDB
//   region USA                     (area code or nibble: items below go there)
//   raw kind=13 reclen=10 count=3 fill=0x41 type=0x00AD name=EXTRA.DAT capacity=10
//
// Record lines of the point and runway kinds follow the same key=value form
// (see NavDbRecords.h for the kinds this build knows); procedures: see
// NavDbProcedures.h.
bool ParseNavDbDescription(const std::string& text, CNavDbDescription& desc, std::string& error);
bool ReadNavDbDescriptionFile(const std::string& path, CNavDbDescription& desc, std::string& error);

// Whether a cycle number lies in the range the loader identifies the group
// by (0: 101-500, 2: 501-1000, 3: 1001-2000); -1 (the group's own) fits.
bool CycleFitsGroup(int cycle, int group);
// "101-500", "501-1000" or "1001-2000".
const char* CycleRangeText(int group);

// Region nibble of an area code ("USA" -> 0xA0) or of a number; -1 when unknown.
int ParseRegion(const std::string& text);

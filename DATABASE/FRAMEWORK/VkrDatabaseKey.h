#pragma once

#include <iosfwd>

#include "platform/core/RuntimeClass.h"

class CArchive;

// The address of a record anywhere in a set: member database, record, and
// up to three indexes inside the record (-1 = none), the kind of set and a flag.
class CVkrDatabaseKey : public CObject {
public:
    enum Kind { kindPilot = 1, kindCompany = 2, kindNavigation = 3 };
    // Part 1 is a running number over all runways (runway database keys).
    static constexpr int flagRunwayRunningNumber = 1;

    CVkrDatabaseKey() = default;
    // A part given as 0xFFFF (a 16-bit none from a record) is stored as -1.
    CVkrDatabaseKey(int part0, int part1, int part2, int part3, int part4, int kind);
    CVkrDatabaseKey(const CVkrDatabaseKey&) = default;
    CVkrDatabaseKey& operator=(const CVkrDatabaseKey&) = default;

    // The flag is not compared.
    bool operator==(const CVkrDatabaseKey& other) const;
    bool operator!=(const CVkrDatabaseKey& other) const { return !(*this == other); }

    bool IsNull(int part) const;
    void SetNull();
    virtual void Serialize(CArchive&) {}

    int m_nPart[5] = {-1, -1, -1, -1, -1};
    int m_nKind = kindNavigation;
    int m_nFlag = 0;
};

// "(3, 12, -1, -1, -1; kind 3)", the flag after the kind when it is set.
std::ostream& operator<<(std::ostream& out, const CVkrDatabaseKey& key);

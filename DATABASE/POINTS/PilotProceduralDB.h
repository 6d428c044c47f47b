#pragma once

#include <cstdint>

#include "DATABASE/NAVDB/JeppProceduralDB.h"

// Base of the pilot runway, approach, SID and STAR databases: one record
// per airport, whose airport is a slot of a reference database of the
// owning (pilot) set.
class CPilotProceduralDB : public CJeppProceduralDB {
    DECLARE_DYNAMIC(CPilotProceduralDB)
public:
    CPilotProceduralDB();

    // Every record's cached airport reference := a fresh copy of its slot.
    virtual void ReloadReferenceCopies() {}
    // The key of the point a reference slot stands for: the first match of
    // its identifier under mask, in the navigation set when it has a member
    // of the reference's type, else in the pilot set, whose database has
    // that type; null when none.
    CVkrDatabaseKey FindNavProcedureKey(std::uint16_t refDB, int slot, std::uint32_t mask) const;
};

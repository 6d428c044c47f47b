#pragma once

#include <functional>
#include <string>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "DATABASE/PROCEDURES/PilotSSATrans.h"

class CDatabaseSet;

// A pilot procedure as the editors hold it: its airport, identifier and
// the legs of its main segment (SID/STAR: the common segment; approach: the
// final approach). Lives in memory only.
class CPilotSSAData : public CObject {
public:
    CPilotSSAData();
    ~CPilotSSAData() override = default;
    CPilotSSAData(const CPilotSSAData&) = delete;
    CPilotSSAData& operator=(const CPilotSSAData&) = delete;

    // Copies the fields and appends copies of the source's legs (entries
    // already in the target's lists stay in front); onto itself nothing.
    virtual void Copy(const CPilotSSAData& source);
    // Every leg list of the procedure: its legs, then its transitions'.
    virtual void ForEachLegList(const std::function<void(CPilotLegList&)>& fn);
    // Storing a pilot point inserted a record at newKey's index of its
    // database: every pilot key of that database at or after the index, in
    // every leg of every list (the keys its leg type uses) and the airport,
    // runway and facility keys, moves up by one to keep naming its record.
    virtual void ShiftKeysAfterNewRecord(const CVkrDatabaseKey& newKey);

    int recordIndex = 0;
    int procedureIndex = 0;
    CDatabaseSet* pilotSet = nullptr;  // not owned
    CVkrDatabaseKey airportKey;
    std::string ident;
    CVkrDatabaseKey runwayKey;
    CPilotLegList legs;
};

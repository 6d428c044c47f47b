#pragma once

#include <string>

class CPilotApproachData;
class CPilotApproachDB;
class CPilotSidDB;
class CPilotSidStarData;
class CPilotStarDB;
class CVkrDatabaseKey;
class IProcEditDoc;

// What the approach, SID and STAR pages ask of the pilot document: its
// procedure databases (null while the set has none), the editors' document,
// and the edits, each of which marks the document modified and updates its
// views. Record and procedure indexes are those of the databases.
class IProcPageDocument {
public:
    virtual ~IProcPageDocument() = default;

    virtual CPilotApproachDB* ApproachDB() const = 0;
    virtual CPilotSidDB* SidDB() const = 0;
    virtual CPilotStarDB* StarDB() const = 0;
    virtual IProcEditDoc* EditDoc() = 0;
    // The identifier of the record a key names; empty when none.
    virtual std::string RecordIdent(const CVkrDatabaseKey& key) const = 0;

    virtual void AddApproach(CPilotApproachData& data) = 0;
    virtual void ReplaceApproach(CPilotApproachData& data) = 0;
    virtual void DeleteApproachAt(int record, int approach) = 0;
    virtual void AddSid(CPilotSidStarData& data) = 0;
    virtual void ReplaceSid(CPilotSidStarData& data) = 0;
    virtual void DeleteSidAt(int record, int sid) = 0;
    virtual void AddStar(CPilotSidStarData& data) = 0;
    virtual void ReplaceStar(CPilotSidStarData& data) = 0;
    virtual void DeleteStarAt(int record, int star) = 0;
};

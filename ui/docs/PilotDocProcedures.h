#pragma once

#include <cstdint>
#include <string>

#include "ui/procedures/PilotSetEditDoc.h"
#include "ui/procedures/ProcPageDocument.h"

class CPilotDBDoc;

// The pilot document as the procedure pages and editors see it: the
// records and searches of the pilot set, pilot points created through the
// point dialogs prefilled with the identifier, the plain name search, and
// the procedure edits through the document's forwarders.
class CPilotDocProcedures : public CPilotSetEditDoc, public IProcPageDocument {
public:
    explicit CPilotDocProcedures(CPilotDBDoc* doc);

    // IProcEditDoc
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    bool CreateWaypoint(std::string& id, CVkrDatabaseKey& key) override;
    bool CreateAirport(std::string& id, CVkrDatabaseKey& key) override;
    // The pilot runway dialog for the airport (with a runway database only).
    bool CreateRunway(const CVkrDatabaseKey& airportKey, std::string& designator) override;
    bool PlainNameSearch(std::uint32_t kindMask, CVkrDatabaseKey& key) override;

    // IProcPageDocument
    CPilotApproachDB* ApproachDB() const override;
    CPilotSidDB* SidDB() const override;
    CPilotStarDB* StarDB() const override;
    IProcEditDoc* EditDoc() override { return this; }
    std::string RecordIdent(const CVkrDatabaseKey& key) const override;
    void AddApproach(CPilotApproachData& data) override;
    void ReplaceApproach(CPilotApproachData& data) override;
    void DeleteApproachAt(int record, int approach) override;
    void AddSid(CPilotSidStarData& data) override;
    void ReplaceSid(CPilotSidStarData& data) override;
    void DeleteSidAt(int record, int sid) override;
    void AddStar(CPilotSidStarData& data) override;
    void ReplaceStar(CPilotSidStarData& data) override;
    void DeleteStarAt(int record, int star) override;

private:
    // A stored point's index: true with its key; otherwise the failure shown.
    bool Stored(int index, std::uint16_t type, const std::string& failure, CVkrDatabaseKey& key) const;

    CPilotDBDoc* m_pDoc;
};

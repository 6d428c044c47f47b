#pragma once

#include <memory>

#include "ui/points/RunwayDocument.h"

class CDocument;
class CPilotDBDoc;

// The pilot document as the runway page and dialog see it: stores go
// through the pilot set, then the document is marked changed and its
// views updated.
class CPilotDocRunways : public IRunwayDocument {
public:
    explicit CPilotDocRunways(CPilotDBDoc& doc) : m_doc(doc) {}

    CPilotDBSet& GetPilotSet() const override;
    int AddRunway(const CVkrDatabaseKey& airportKey, const CRunwayDescriptor& runway) override;
    int ReplaceRunway(int entry, int runway, const CVkrDatabaseKey& airportKey,
                      const CRunwayDescriptor& desc) override;
    int DeleteRunwayEntry(int entry, int runway) override;
    int AddAirport(const CBaseDBRec& airport) override;

private:
    void Changed();
    CPilotDBDoc& m_doc;
};

// The runway access of a pilot document; null for any other document.
std::unique_ptr<IRunwayDocument> MakePilotRunwayDocument(CDocument* doc);

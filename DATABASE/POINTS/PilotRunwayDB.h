#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DATABASE/POINTS/PilotProceduralDB.h"

class CJepUpdateList;
class CPilotRunwayDBRec;
class CRunwayDescriptor;

// The pilot set's runways (file RWY, type 239, "Runway DB"): one entry per
// airport in the navigation runway list form, in order of creation, each
// with its airport in a slot of the pilot runway reference database (248).
// An entry and its slot come and go together.
class CPilotRunwayDB : public CPilotProceduralDB {
    DECLARE_DYNCREATE(CPilotRunwayDB)
public:
    // Results of AddRunway besides the entry index.
    enum { addNoAirport = -1, addReferencesFull = -2, addDatabaseFull = -3, addEntryTooLong = -4 };

    CPilotRunwayDB();

    void Serialize(CArchive& ar) override;
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;
    // A deep copy of entry i; false past the entries.
    bool GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
    bool GetReferenceRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
    bool ReplaceReferenceRecord(int index, const CBaseDBRec& rec) override;
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    // Fresh airport references, checked against the owning set (mask 0x4800002).
    void RelinkRecords(CDatabaseSet* pilotSet) override;
    void ReloadReferenceCopies() override { LinkAirportReferences(); }
    // One row ("Runway DB " + identifier, 20 characters) for an airport with runways.
    void ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate, CStringArray& texts,
                          CKeyList& keys) const override;

    // The entry index of the airport (a new entry and slot for its first
    // runway), or a negative result with nothing changed.
    int AddRunway(const CVkrDatabaseKey& airportKey, const CRunwayDescriptor& runway);
    // Runway n goes and the descriptor's copy ends the list; entry outside: CInvalidArgException.
    void ReplaceRunway(int entry, int runway, const CVkrDatabaseKey& airportKey,
                       const CRunwayDescriptor& desc);
    void DeleteRunway(int entry, int runway);
    void DeleteAirportRunways(int entry);
    // The airport's key (behind its reference) and a copy of runway n.
    void GetRunway(int entry, int runway, CVkrDatabaseKey& airportKey, CRunwayDescriptor& desc) const;
    virtual void CopyRunwayTo(int entry, int runway, CRunwayDescriptor& desc) const;
    // Entry outside: CInvalidArgException.
    virtual CPilotRunwayDBRec* GetEntry(int entry) const;
    int FindEntryByIdent(const std::string& id) const;
    virtual void ListAirportIdents(CStringArray& idents) const;
    virtual void ListRunwayNames(int entry, CStringArray& names) const;
    virtual void ListUpdateReport(CJepUpdateList& list) const;
    void LinkAirportReferences();

protected:
    void NewProceduralRecords(std::size_t count, std::vector<CProceduralDataRecord*>& records) override;
    void RemoveEntry(int entry);
};

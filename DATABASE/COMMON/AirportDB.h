#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"

// The airport database: CAirportRec records sorted by identifier, one
// member file. The base serves as such and as the base of the pilot,
// company and navigation airport databases, which differ by their kind.
class CAirportDB : public CBaseDatabase {
    DECLARE_DYNCREATE(CAirportDB)
public:
    enum Kind { kindBase = 0, kindPilot = 1, kindCompany = 2, kindNavigation = 3 };
    // Category masks of the identifier test when adding (Part of the sets'
    // identifier rule): navigation points and ILS, pilot points, company points.
    static constexpr std::uint32_t kNavPointMask = 0x81F;
    static constexpr std::uint32_t kPilotPointMask = 0x1C00000;
    static constexpr std::uint32_t kCompanyPointMask = 0x6000000;

    CAirportDB();
    ~CAirportDB() override;

    void Serialize(CArchive& ar) override;
    // Headers, then SerializeRecords with the same arguments.
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;
    void SetSystemType(int type) override;
    void GetIDList(CStringArray& list) const override;
    bool GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
    // Deletes the record and adds the new one at the place its identifier
    // sorts to; when the add is refused the old record is put back.
    bool ReplaceRecord(int index, const CBaseDBRec& rec) override;
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            const CVkrDatabaseKey& keyTemplate) const override;
    void ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate, CStringArray& texts,
                          CKeyList& keys) const override;
    void ListWithinDistance(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                            double distance, CStringArray& texts, CKeyList& keys) const override;
    void ListNearest(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                     CDoubleArray& distances, CKeyList& keys) const override;
    // Forwarded to the record at key part 1; an index outside the records
    // throws CInvalidArgException.
    void GetDisplayList(CRouteElList& list, const CVkrDatabaseKey& key) override;
    void GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key) override;

    // Reads or writes every record in the form of the database's kind and
    // system type (22 bytes for a pilot database of type 2 or 3, else 13).
    virtual void SerializeRecords(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                                  StatusStrFn status, int* cancel);

    // A new empty record of this database's record length, owned by the caller.
    void CreateRecord(std::unique_ptr<CAirportRec>& out);
    int GetKind() const { return m_nKind; }
    // Bytes per record in the file form the database uses now.
    int GetFormLength() const;

protected:
    CBaseDBRec* NewRecordCopy(const CBaseDBRec& rec) const override;

    // Loading half of SerializeRecords: the header's record count of records
    // read in one block and decoded in one allocation. With a progress
    // callback: integer percent at every 80th record (0 included) and 100 at
    // the end; a set cancel flag at those records empties the database.
    void LoadRecords(CArchive& ar, FileProgressFn progress, int* cancel);
    // Storing half: every record in index order, written in one block.
    void StoreRecords(CArchive& ar);

    // Adds a copy at its sorted place (the pilot and company add rule):
    // -3 full, -2 identifier used (in the set or here), -1 failure.
    int AddSorted(const CBaseDBRec& rec, bool full, std::uint32_t ownMask);
    // Where an identifier would go among the sorted records; -1 when present.
    int FindInsertIndex(const std::string& id) const;
    // True when the owning set (navigation points, and its own points of
    // the mask) does not know the identifier; true without a set.
    bool IsIdentifierFree(const std::string& id, std::uint32_t ownMask) const;
    void ApplyFormatType() const;
    const CAirportRec* AirportAt(int index) const
    {
        return static_cast<const CAirportRec*>(m_records[static_cast<std::size_t>(index)]);
    }

    int m_nKind = kindBase;
};

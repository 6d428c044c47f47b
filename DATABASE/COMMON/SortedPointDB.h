#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "DATABASE/COMMON/PointGrid.h"
#include "DATABASE/COMMON/PointSearch.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

class CJepUpdateList;

// A database of point records (CUserPointRec) sorted by identifier in byte
// order: the airport, waypoint and alignment point databases. Adds keep the
// order and, for user databases, the identifiers unique in the set; the
// searches are the shared point searches; the check against a navigation
// database and its report lines are the same for every family.
class CSortedPointDB : public CBaseDatabase {
    DECLARE_DYNAMIC(CSortedPointDB)
public:
    enum Kind { kindBase = 0, kindPilot = 1, kindCompany = 2, kindNavigation = 3 };
    // Category masks: navigation points and ILS (identifier tests), pilot
    // points, company points, and navigation and pilot points (reference lookups).
    static constexpr std::uint32_t kNavPointMask = 0x81F;
    static constexpr std::uint32_t kPilotPointMask = 0x1C00000;
    static constexpr std::uint32_t kCompanyPointMask = 0x6000000;
    static constexpr std::uint32_t kReferenceMask = 0x1C0081F;
    // Update status codes the checks set.
    enum UpdateStatus {
        statusNone = 0,
        statusMoved = 1,
        statusMovedFar = 2,
        statusUnavailable = 3,
        statusIdentInNavDB = 4,
        statusNotFound = 5,
        statusOtherArea = 6,
        statusOtherDataType = 7,
        // The reference image could not be read (its file missing or
        // damaged); kept over the other statuses until the point is fixed.
        statusReferenceLost = 8,
    };
    // A move beyond this (25 nm) is reported without its distance.
    static constexpr double kMovedFarMetres = 46300.0;

    CSortedPointDB() = default;
    ~CSortedPointDB() override;

    void GetIDList(CStringArray& list) const override;
    bool GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
    // Adds the new record in place of the old at the place its identifier
    // sorts to; when the add is refused (false) or throws, nothing changes.
    bool ReplaceRecord(int index, const CBaseDBRec& rec) override;
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            const CVkrDatabaseKey& keyTemplate) const override;
    void ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate, CStringArray& texts,
                          CKeyList& keys) const override;
    void FindKeysTogether(IKeyAsks& asks, std::size_t begin, std::size_t end,
                          const CVkrDatabaseKey& keyTemplate) const override;
    void FindMatchingIdents(const CIdentAsks& asks, const CVkrDatabaseKey& keyTemplate,
                            std::vector<char>& found) const override;
    void ListWithinDistance(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                            double distance, CStringArray& texts, CKeyList& keys) const override;
    void ListNearest(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                     CDoubleArray& distances, CKeyList& keys) const override;
    // Forwarded to the record at key part 1; an index outside the records
    // throws CInvalidArgException.
    void GetDisplayList(CRouteElList& list, const CVkrDatabaseKey& key) override;
    void GetRouteDisplayRec(CRouteElListRec& row, const CVkrDatabaseKey& key) override;

    int GetKind() const { return m_nKind; }
    // The stored point at an index; null outside the records.
    CUserPointRec* GetPointPtr(int index) const { return static_cast<CUserPointRec*>(GetRecordPtr(index)); }
    // How many reference links (of this family's reference type) the
    // records hold.
    int CountRefLinks() const;

protected:
    // Sets the family's process-wide format type from the system type.
    virtual void ApplyFormatType() const = 0;
    // A copy of a record of this family, null for a record of another class.
    virtual CUserPointRec* NewPointCopy(const CBaseDBRec& rec) const = 0;
    // Most records a file of this database may hold (the add limit of a
    // user database).
    virtual int GetLoadLimit() const { return 0xFFFF; }
    CBaseDBRec* NewRecordCopy(const CBaseDBRec& rec) const override;

    // Adds a copy at its sorted place (the pilot and company add rule):
    // -3 full, -2 identifier used (in the set or here), -1 failure.
    int AddSorted(const CBaseDBRec& rec, bool full, std::uint32_t ownMask);
    // Where an identifier would go among the sorted records; -1 when present.
    int FindInsertIndex(const std::string& id) const;
    // True when the owning set (navigation points, and its own points of
    // the mask) does not know the identifier; true without a set.
    bool IsIdentifierFree(const std::string& id, std::uint32_t ownMask) const;

    // The identifier test of the check: status 4 for every record whose
    // identifier the navigation set of the owning set lists under the mask.
    // With inNav, one entry a record (else empty) tells what is known of
    // the identifiers already (1 listed, 3 not, 0 unknown: only these are
    // asked), and is left one entry a record: 1 listed, 0 not, 2 not asked
    // (reference data lost); empty without a navigation set or records.
    void CheckIdents(std::uint32_t mask, std::vector<char>* inNav = nullptr);
    // The reference check of every record with references (one, or two
    // where the second is checked unless the first ends with status 5);
    // pilot waypoints also take the nearest-point step.
    void CheckReferences(bool nearestStep);
    // One report line per record whose status is not 0; the count added.
    int AddReportLines(CJepUpdateList& list, const char* prefix) const;

    // Reads the header's record count of records of one form, all bytes in
    // one block (a file too short for its count fails before anything is
    // built), decoded into one allocation. With a progress callback:
    // integer percent at every 80th record (0 included) and 100 at the end;
    // a set cancel flag at those records empties the database.
    template <class Rec, class Decode>
    void LoadPointRecords(CArchive& ar, int length, Decode decode, FileProgressFn progress, int* cancel)
    {
        ApplyFormatType();
        const int count = LoadedRecordCount();
        if (Store().Size() > 0)
            RemoveAll();
        CheckLoadedHeader(count, length);
        if constexpr (std::is_default_constructible_v<Decode>) {
            if (m_nKind == kindNavigation && count > 0) {
                LoadNavigationRecords<Rec, Decode>(ar, count, length, progress, cancel);
                return;
            }
        }
        std::vector<unsigned char> scratch;
        const unsigned char* bytes =
            ar.ReadBlock(static_cast<std::size_t>(count) * static_cast<std::size_t>(length), scratch);
        CRecordChange list = FillRecords();
        list.Reserve(static_cast<std::size_t>(count));
        TRecordBlock<Rec>& block = NewEmptyRecordBlock<Rec>(static_cast<std::size_t>(count));
        const unsigned char* p = bytes;
        for (int i = 0; i < count; ++i, p += length) {
            Rec& rec = block.Emplace();
            rec.SetOwner(this);
            rec.SetRecType(static_cast<std::uint8_t>(length));
            decode(rec, p);
            list.AppendFromBlock(rec);
            if (LoadStep(static_cast<std::size_t>(i), static_cast<std::size_t>(count), kProgressStep,
                         progress, cancel)) {
                RemoveAll();
                break;
            }
        }
        NoteRecordsChanged();
        DeferIdentKeys();
        if (progress)
            progress(100);
    }
    // Navigation records kept as their bytes (KeepStoredRecords), made at
    // their first reading through Decode; progress and cancel as
    // LoadPointRecords.
    template <class Rec, class Decode>
    void LoadNavigationRecords(CArchive& ar, int count, int length, FileProgressFn progress, int* cancel)
    {
        KeepStoredRecords<Rec, MakePoint<Rec, Decode>>(ar, static_cast<std::size_t>(count),
                                                       static_cast<std::size_t>(length), kProgressStep,
                                                       progress, cancel);
    }
    template <class Rec, class Decode>
    struct MakePoint {
        void operator()(Rec& rec, const unsigned char* bytes, std::size_t length) const
        {
            rec.SetRecType(static_cast<std::uint8_t>(length));
            Decode{}(rec, bytes);
        }
    };
    // Every record in index order in one block, each through encode.
    template <class Rec, class Encode>
    void StorePointRecords(CArchive& ar, int length, Encode encode)
    {
        ApplyFormatType();
        const auto& records = Records();
        std::vector<unsigned char> bytes(records.size() * static_cast<std::size_t>(length));
        unsigned char* p = bytes.data();
        for (CBaseDBRec* base : records) {
            auto* rec = static_cast<Rec*>(base);
            rec->SetRecType(static_cast<std::uint8_t>(length));
            encode(*rec, p);
            p += length;
        }
        if (!bytes.empty())
            ar.Write(bytes.data(), bytes.size());
    }

    int m_nKind = kindBase;
    // Built as a navigation database is read, else at the first nearest list (PointGrid.h).
    mutable CPointGrid m_grid;

private:
    static constexpr int kProgressStep = 80;
    // A user database's file must have the record length of its form and
    // no more records than the database takes; else the load fails.
    void CheckLoadedHeader(int count, int length) const;
    // The status the check of one reference image leaves: -1 unchanged.
    int CheckReference(CUserPointRec& rec, const unsigned char* image, bool nearestStep) const;
    // The nearest record with the identifier in the navigation set: 0 the
    // same place, 1 moved (distance kept), 2 moved far, 3 a key without a
    // record, 5 no such identifier.
    int NearestPointStatus(CUserPointRec& rec, const std::string& id, const CDbLatLon& lat,
                           const CDbLatLon& lon) const;
};

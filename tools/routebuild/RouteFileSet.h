#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"

class CCompRouteDB;
class CRouteReferenceDB;

// A small user set for route files: the route database and its reference
// files as members, every other question passed to a navigation set (as the
// company and pilot sets do). The builder writes and reads route files
// through it; tests expand and check routes in it.
class CRouteFileSet : public CDatabaseSet {
public:
    // pilot: ROUTE and RTEREF, else CROUTE and CRTEREF1-4.
    CRouteFileSet(CDatabaseSet* nav, bool pilot, int systemType);

    CCompRouteDB& Routes() const;
    CRouteReferenceDB* RefFile(int i) const;
    int RefFileCount() const { return m_bPilot ? 1 : 4; }
    bool IsPilot() const { return m_bPilot; }
    CDatabaseSet* Nav() const { return m_pNav; }
    // Adds a member of the set's own (a user point database).
    int AddOwnDatabase(std::unique_ptr<CBaseDatabase> db);

    // Writes the members into a folder (route file, then reference files,
    // extension numbers from 1); false with a message.
    bool Save(const std::string& folder, std::string& error);
    // Loads the members from a folder written by Save and links the
    // elements; the first failing status (the link failing is the load
    // status 3), 0 when loaded.
    int Load(const std::string& folder);
    // The member file names Save writes, in order.
    std::vector<std::string> FileNames() const;

    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            std::uint32_t mask, std::uint16_t type) const override;
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    bool GetRecordCopyByKey(const CVkrDatabaseKey& key, std::unique_ptr<CBaseDBRec>& out) const override;
    CVkrDatabaseKey MakeKey(std::uint16_t type, int recordIndex, int subIndex) const override;
    std::uint16_t GetKeyType(const CVkrDatabaseKey& key) const override;
    void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                          CKeyList& keys) const override;
    void ListMatchingKeysInDatabase(const std::string& id, const CVkrDatabaseKey& key, CStringArray& texts,
                                    CKeyList& keys) const override;
    void GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const override;
    void ListApproachTrans(const CVkrDatabaseKey& procKey, CStringArray& names,
                           CKeyList& keys) const override;
    void ListEnrouteTrans(const CVkrDatabaseKey& procKey, CStringArray& names, CKeyList& keys) const override;
    void ListAirwayElements(const CVkrDatabaseKey& airwayKey, CKeyList& keys) const override;
    CVkrDatabaseKey GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey,
                                     const CRouteElementBody& airwayBody) const override;
    CVkrDatabaseKey GetAirwayExitKey(const CVkrDatabaseKey& airwayMemberKey, const std::string& airwayId,
                                     const std::string& entryId, const std::string& exitId) const override;
    std::string GetRegionString(std::uint16_t type) const override;

private:
    bool IsOwnKey(const CVkrDatabaseKey& key) const { return key.m_nKind == m_nOwnKind; }

    CDatabaseSet* m_pNav;
    bool m_bPilot;
    int m_nOwnKind;
};

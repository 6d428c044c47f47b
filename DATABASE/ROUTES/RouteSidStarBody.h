#pragma once

#include <string>

#include "DATABASE/COMMON/RouteElementBody.h"

class CRouteElListRec;

// Body of a SID or STAR element: the procedure name, the runway of its
// runway transition and its enroute transition.
class CRouteSidStarBody : public CRouteElementBody {
    DECLARE_DYNCREATE(CRouteSidStarBody)
public:
    CRouteSidStarBody() = default;
    CRouteSidStarBody(const CRouteSidStarBody& other);
    explicit CRouteSidStarBody(const std::string& procedureName);

    void Serialize(CArchive& ar) override;
    std::unique_ptr<CRouteElementBody> Clone() const override;
    std::string GetDescription() const override;
    void AppendToElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                        const CVkrDatabaseKey& entryKey, CRouteElList& list, int updateStatus) override;
    int ReplaceInElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                        const CVkrDatabaseKey& entryKey, CRouteElList& list, int row) override;
    int InsertInElList(CDatabaseSet* set, int overfly, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                       CRouteElList& list, int row) override;
    std::string GetIdent() const override;
    int CheckAgainstNavDB(std::uint16_t navType, CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                          const CRouteRefDBRec* reference, double& distance) override;
    // The check looks the procedure up at its airport (the element it
    // refers to) and clears an enroute transition the procedure lacks; the
    // runway is not read.
    CCheckUse CheckUse() const override { return {{m_strName, m_strTransition}, {m_strName}, 1, {}}; }
    void UpdateData(int mode, std::uint16_t& navType, CDatabaseSet* set) override;
    int GetNumLegs(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, std::uint16_t navType) override;
    CVkrDatabaseKey GetEntryKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                std::uint16_t navType) override;
    CVkrDatabaseKey GetExitKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                               std::uint16_t navType) override;

    void SetName(const std::string& name);
    void SetRunway(const std::string& runway);
    void SetTransition(const std::string& transition);
    std::string GetRunway() const;
    std::string GetTransition() const;
    // The stored texts, blanks included.
    const std::string& GetStoredName() const { return m_strName; }
    const std::string& GetStoredRunway() const { return m_strRunway; }
    const std::string& GetStoredTransition() const { return m_strTransition; }

private:
    void ResetKeys();
    static bool IsSid(std::uint16_t navType);
    // Fills the cached keys; false when the procedure is not found.
    bool ResolveKeys(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, std::uint16_t navType);
    CVkrDatabaseKey EndKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, std::uint16_t navType,
                           bool entry);
    void FillRows(CDatabaseSet* set, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                  CRouteElListRec& row);

    std::string m_strName;
    std::string m_strRunway;
    std::string m_strTransition;
    unsigned char m_nReserved1 = 0;
    unsigned char m_nReserved2 = 0;
    // Caches: the procedure (part 3 = its first common segment, none when
    // it has no common segment), the enroute and the runway transition.
    CVkrDatabaseKey m_procKey;
    CVkrDatabaseKey m_transKey;
    CVkrDatabaseKey m_runwayTransKey;
};

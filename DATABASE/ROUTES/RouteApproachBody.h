#pragma once

#include <string>

#include "DATABASE/COMMON/RouteElementBody.h"

class CRouteElListRec;

// Body of an approach element: the approach identifier, its runway text and
// its approach transition.
class CRouteApproachBody : public CRouteElementBody {
    DECLARE_DYNCREATE(CRouteApproachBody)
public:
    CRouteApproachBody() = default;
    CRouteApproachBody(const CRouteApproachBody& other);

    void Serialize(CArchive& ar) override;
    std::unique_ptr<CRouteElementBody> Clone() const override;
    std::string GetDescription() const override;
    void AppendToElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                        const CVkrDatabaseKey& entryKey, CRouteElList& list, int updateStatus) override;
    int ReplaceInElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                        const CVkrDatabaseKey& entryKey, CRouteElList& list, int row) override;
    int InsertInElList(CDatabaseSet* set, int overfly, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                       CRouteElList& list, int row) override;
    // The identifier, trailing blanks removed.
    std::string GetIdent() const override;
    int CheckAgainstNavDB(std::uint16_t navType, CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                          const CRouteRefDBRec* reference, double& distance) override;
    // The check looks the approach up at its airport (the element it
    // refers to) and clears a transition the approach lacks; the runway is
    // not read.
    CCheckUse CheckUse() const override { return {{m_strIdent, m_strTransition}, {m_strIdent}, 1, {}}; }
    void UpdateData(int mode, std::uint16_t& navType, CDatabaseSet* set) override;
    int GetNumLegs(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, std::uint16_t navType) override;
    CVkrDatabaseKey GetEntryKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                std::uint16_t navType) override;
    CVkrDatabaseKey GetExitKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                               std::uint16_t navType) override;

    void SetIdent(const std::string& ident);
    void SetRunway(const std::string& runway);
    void SetTransition(const std::string& transition);
    std::string GetTransition() const;
    const std::string& GetStoredRunway() const { return m_strRunway; }
    const std::string& GetStoredIdent() const { return m_strIdent; }
    const std::string& GetStoredTransition() const { return m_strTransition; }

private:
    void ResetKeys();
    bool ResolveKeys(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, std::uint16_t navType);
    void FillRows(CDatabaseSet* set, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                  CRouteElListRec& row);

    std::string m_strRunway = "   ";
    std::string m_strIdent;
    std::string m_strTransition;
    unsigned char m_nReserved = 0;
    // Caches: the approach (part 3 = 0, its first segment), its transition
    // and its missed approach.
    CVkrDatabaseKey m_procKey;
    CVkrDatabaseKey m_transKey;
    CVkrDatabaseKey m_missedKey;
};

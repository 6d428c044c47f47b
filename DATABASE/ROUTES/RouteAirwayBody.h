#pragma once

#include <string>

#include "DATABASE/COMMON/RouteElementBody.h"

class CKeyList;
class CRouteElListRec;

// Body of an airway element: the airway and the fix where the route leaves
// it; the fix where the route joins it follows from the element before.
class CRouteAirwayBody : public CRouteElementBody {
    DECLARE_DYNCREATE(CRouteAirwayBody)
public:
    CRouteAirwayBody() = default;
    CRouteAirwayBody(const CRouteAirwayBody& other);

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
    // The check looks the airway up at the entry (the element before) and
    // finds the entry and the exit fix on it; it leaves nothing here. The
    // check of an airway after this one enters where this one ends, found
    // by this one's airway, entry and exit fix: the entry fix is read too.
    CCheckUse CheckUse() const override
    {
        return {{m_strAirway, m_strExitFix, m_strEntryFix}, {m_strAirway, m_strExitFix}, 2, {}};
    }
    void UpdateData(int mode, std::uint16_t& navType, CDatabaseSet* set) override;
    int GetNumLegs(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, std::uint16_t navType) override;
    CVkrDatabaseKey GetEntryKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                std::uint16_t navType) override;
    CVkrDatabaseKey GetExitKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                               std::uint16_t navType) override;
    void SetEntryFix(const std::string& ident) override { m_strEntryFix = ident; }
    std::string GetEntryFix() const override { return m_strEntryFix; }
    // The exit fix, trailing blanks removed.
    std::string GetExitFix() const override;

    void SetAirway(const std::string& airway);
    void SetExitFix(const std::string& fix);
    const std::string& GetStoredAirway() const { return m_strAirway; }
    const std::string& GetStoredExitFix() const { return m_strExitFix; }
    int GetLegCount() const { return m_nLegCount; }
    // How many airway lookups GetNumLegs made (its cache is tested by this).
    int GetLookupCount() const { return m_nLookups; }

    // Whether the airway of a key holds fixes with both identifiers.
    static bool ContainsFixes(CDatabaseSet* set, const CVkrDatabaseKey& airwayKey,
                              const std::string& entryIdent, const std::string& exitIdent);

private:
    // The airway through the entry key's fix in the member of navType; null when none.
    CVkrDatabaseKey FindAirway(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                               std::uint16_t navType) const;
    // Adds the airway's fixes below top; the row of the entry fix at or after
    // top, or -1 when the airway is not found or the fix is not on it.
    int AddAirwayRows(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, const std::string& entryIdent,
                      std::uint16_t navType, CRouteElList& list, int top);
    // Keeps the rows from the entry to the exit; the information text.
    std::string KeepEntryToExit(CRouteElList& list, int top, int entryRow, const std::string& entryIdent);
    int PlaceInList(CDatabaseSet* set, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                    CRouteElList& list, int row, bool replace);
    void FinishRow(CRouteElListRec& top, std::uint16_t navType, const std::string& info, int childLimit);

    std::string m_strAirway;
    std::string m_strExitFix;
    unsigned char m_reserved[6] = {};
    int m_nLegCount = -1;
    std::string m_strEntryFix;
    int m_nLookups = 0;
};

#pragma once

#include "DATABASE/COMMON/RouteElementBody.h"

// Body of a GAP element (and of an element whose type byte is unknown): 16
// bytes kept as they were read. Its check is the base's (status 0), which
// reads and leaves nothing (the base's CheckUse).
class CRouteGapBody : public CRouteElementBody {
    DECLARE_DYNCREATE(CRouteGapBody)
public:
    CRouteGapBody() = default;

    void Serialize(CArchive& ar) override;
    // A copy holds zero bytes.
    std::unique_ptr<CRouteElementBody> Clone() const override;
    std::string GetDescription() const override { return "*GAP*"; }
    std::string GetIdent() const override { return "*GAP*"; }
    void AppendToElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                        const CVkrDatabaseKey& entryKey, CRouteElList& list, int updateStatus) override;
    int ReplaceInElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                        const CVkrDatabaseKey& entryKey, CRouteElList& list, int row) override;
    int InsertInElList(CDatabaseSet* set, int overfly, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                       CRouteElList& list, int row) override;
    int GetNumLegs(CDatabaseSet*, const CVkrDatabaseKey&, std::uint16_t) override { return 1; }
    const unsigned char* GetBytes() const { return m_bytes; }

private:
    unsigned char m_bytes[kStoredLength] = {};
};

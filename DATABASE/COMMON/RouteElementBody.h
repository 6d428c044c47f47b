#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "foundation/LatOrLon.h"
#include "platform/core/RuntimeClass.h"
#include "platform/core/SmallBlocks.h"

class CArchive;
class CDatabaseSet;
class CDbLatLon;
class CRouteElList;
class CRouteRefDBRec;

// What is particular to one kind of route element (a point, a SID or STAR,
// an airway, an approach, a gap): its 16 stored bytes, its lookups in the
// databases, its entry and exit fixes and its rows in the leg list. The
// element record owns its body and passes it its navigation type code.
// The base answers as an undefined element.
class CRouteElementBody : public CObject {
    DECLARE_DYNAMIC(CRouteElementBody)
public:
    // One body for every route element.
    MDN_SMALL_BLOCKS
    // Link states (CheckLink of the element).
    enum { linkOK = 0, linkEntry = 1, linkExit = 2, linkBoth = 3 };
    static constexpr int kStoredLength = 16;

    CRouteElementBody() = default;
    ~CRouteElementBody() override = default;
    CRouteElementBody(const CRouteElementBody&) = delete;
    CRouteElementBody& operator=(const CRouteElementBody&) = delete;

    virtual void Serialize(CArchive& ar);
    // A copy as the kind's copy constructor makes it (display state and
    // cached keys are not copied).
    virtual std::unique_ptr<CRouteElementBody> Clone() const;

    virtual std::string GetDescription() const;
    // Rows of the element in the leg list (at the end, in place of the
    // element starting at row, or inserted at row); the two in-place forms
    // answer the index of the element's top row.
    virtual void AppendToElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                                const CVkrDatabaseKey& entryKey, CRouteElList& list, int updateStatus);
    virtual int ReplaceInElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                                const CVkrDatabaseKey& entryKey, CRouteElList& list, int row);
    virtual int InsertInElList(CDatabaseSet* set, int overfly, std::uint16_t navType,
                               const CVkrDatabaseKey& entryKey, CRouteElList& list, int row);
    virtual std::string GetIdent() const;
    virtual void GetLat(CDbLatLon& lat) const;
    virtual CLat GetLat() const;
    virtual void GetLon(CDbLatLon& lon) const;
    virtual CLon GetLon() const;
    // Update status of the element against the navigation data now loaded;
    // distance receives a moved point's distance in metres.
    virtual int CheckAgainstNavDB(std::uint16_t navType, CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                  const CRouteRefDBRec* reference, double& distance);
    // What CheckAgainstNavDB reads of the body and leaves in it; each kind
    // declares it beside its check. The deferred route check compares,
    // hashes and matches these and nothing else of a body (CompRouteDB.h).
    struct CCheckUse {
        // The fields the check reads, as held.
        std::array<std::string_view, 3> reads{};
        // The first lookUps of these: the identifiers the check may look
        // up (whatever their case and trailing blanks).
        std::array<std::string_view, 2> looksUp{};
        int lookUps = 0;
        // What the check leaves in the body besides the element's status
        // and moved distance (TakeCheckResults copies it).
        std::string_view leaves;
    };
    // The base reads and leaves nothing.
    virtual CCheckUse CheckUse() const { return {}; }
    // Takes over what the check of from left; from is of the same kind and
    // its CheckUse reads the same.
    virtual void TakeCheckResults(const CRouteElementBody& from);
    virtual void UpdateData(int mode, std::uint16_t& navType, CDatabaseSet* set);
    // Flight-plan points the element produces.
    virtual int GetNumLegs(CDatabaseSet* set, const CVkrDatabaseKey& entryKey, std::uint16_t navType);
    virtual CVkrDatabaseKey GetEntryKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                        std::uint16_t navType);
    virtual CVkrDatabaseKey GetExitKey(CDatabaseSet* set, const CVkrDatabaseKey& entryKey,
                                       std::uint16_t navType);
    virtual void SetEntryFix(const std::string& ident);
    // The fixes of an airway element (empty for every other kind), for the
    // navigation set's exit lookup.
    virtual std::string GetEntryFix() const { return {}; }
    virtual std::string GetExitFix() const { return {}; }

    int IsExpanded() const { return m_bExpanded; }
    void SetExpanded(int expanded) { m_bExpanded = expanded ? 1 : 0; }
    int GetLinkState() const { return m_nLinkState; }
    void SetLinkState(int state) { m_nLinkState = static_cast<std::uint8_t>(state); }

protected:
    // The bytes of a field as a view (CCheckUse).
    template <class Field>
    static std::string_view BytesOf(const Field& field)
    {
        return {reinterpret_cast<const char*>(&field), sizeof field};
    }

    // A byte each: a kind's fields follow without padding.
    std::uint8_t m_bExpanded = 0;
    std::uint8_t m_nLinkState = linkOK;
};

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "platform/core/StringArray.h"

class CJepUpdateList;
class CRouteElList;
class CRouteRefDBRec;

// One route of the company route database: a named, ordered list of
// elements that it owns, the rules of which element may stand where, the
// FMS point limit, the cascades of a deletion, the expansion into the leg
// list, the check against new navigation data and the route texts. On file
// a 14-byte record whose elements are chained in the route reference files.
class CCompRouteDBRec : public CBaseDBRec {
    DECLARE_DYNCREATE(CCompRouteDBRec)
public:
    static constexpr int kRecordLength = 14;
    // Most FMS points of a route.
    static constexpr int kMaxPoints = 98;
    // Most elements the stored count byte holds.
    static constexpr int kMaxStoredElements = 255;
    // Allowed-kind mask bits.
    enum : std::uint32_t {
        kMaskVor = 0x1,
        kMaskAirports = 0x2,
        kMaskAnyPoint = 0x81F,
        kMaskAirways = 0x100,
        kMaskSids = 0x200,
        kMaskStars = 0x400,
        kMaskApproaches = 0x1000,
        kMaskPilotWaypoints = 0x400000,
        kMaskPilotAirports = 0x800000,
        kMaskCompanyWaypoints = 0x2000000,
        kMaskCompanyAirports = 0x4000000,
    };
    // The insertion rules: [type before the index][type at the index].
    static const std::uint32_t kInsertionRules[9][9];

    CCompRouteDBRec();
    CCompRouteDBRec(int recordLength, CBaseDatabase* owner);
    CCompRouteDBRec(const CCompRouteDBRec& other);
    CCompRouteDBRec& operator=(const CCompRouteDBRec&) = delete;
    ~CCompRouteDBRec() override;

    void Serialize(CArchive& ar) override;

    virtual void BuildElList(CDatabaseSet* set, CRouteElList& list, int firstIndex);
    virtual int ReplaceInElList(CDatabaseSet* set, CRouteElList& list, int index, int row);
    virtual int InsertInElList(CDatabaseSet* set, CRouteElList& list, int index, int row);
    virtual int InsertElement(const CVkrDatabaseKey& key, int index);
    virtual int InsertRecord();
    virtual int InsertGap(int index);
    virtual void DeleteElement(int index);
    virtual int ReplaceElement(int index, const CVkrDatabaseKey& key);
    virtual void AddUpdateReportLines(int dbType, int routeIndex, CJepUpdateList& updateList);
    virtual void CheckAgainstNavDB(CDatabaseSet* set);
    // Whether an element's check reads nothing of the other elements, nor
    // does theirs depend on it having run (a waypoint of a known type):
    // such checks may run in any order.
    bool IsIndependentCheck(int index) const;
    // CheckAgainstNavDB of the elements that are not independent, in order;
    // with only, of those whose flag is set (one per element).
    void CheckDependentElements(CDatabaseSet* set, const char* only = nullptr);
    // The other element whose fields the check of an element reads (a
    // procedure's airport, the element an airway is entered from); -1 none.
    int CheckInput(int index) const;
    // CheckInput(index), and the elements whose types choose it, lie
    // within index - kInputBefore and index + kInputAfter.
    static constexpr int kInputBefore = 1;
    static constexpr int kInputAfter = 3;
    // Whether the type of element other takes part in choosing
    // CheckInput(index) (a STAR's airport is the first destination after it).
    bool InputChosenByTypeOf(int index, int other) const;
    // The elements replaced in place (ReplaceElement) since the route's
    // last check, each with its type (GetElementType) and
    // CCompRouteDB::ElementState before its first replacement; null when
    // none (and in a copy).
    struct CReplaced {
        int index;
        int type;
        std::uint64_t state;
    };
    const std::vector<CReplaced>* GetReplacedSinceCheck() const { return m_pReplaced.get(); }
    // Called by a check of the route: none replaced since.
    void ForgetReplaced() { m_pReplaced.reset(); }
    // The check of a route whose elements were checked before and of which
    // only element changed since: that element and the elements that are
    // not independent (those that read it among them), in order. The
    // others would answer as before.
    void CheckAfterChangeOf(CDatabaseSet* set, int changed);
    virtual std::uint32_t GetAllowedTypes(int index) const;

    // Elements.
    CRouteRefDBRec* GetElementAt(int index) const;
    // The elements in order (walks over them all).
    const std::vector<std::unique_ptr<CRouteRefDBRec>>& Elements() const { return m_elements; }
    int GetElementCount() const { return static_cast<int>(m_elements.size()); }
    // Room for count elements in all (a route read from its files knows how many it links).
    void ReserveElements(int count);
    // Takes an element over (linking from storage), also when it throws; its index.
    int AppendElement(CRouteRefDBRec* element);
    std::uint8_t GetStoredCount() const { return m_nStoredCount; }
    void SetStoredCount(std::uint8_t count) { m_nStoredCount = count; }

    // Identity and texts.
    void SetName(const std::string& name) { m_strIdent = name; }
    std::string GetName(int useIdents) const;
    const std::string& GetStoredName() const { return m_strIdent; }
    std::string GetFirstIdent() const;
    std::string GetLastIdent() const;
    std::string GetRouteString() const;
    std::string GetIcaoRouteString() const;
    std::string GetEndpointsText() const;

    // Editing helpers.
    int GetDeleteCascade(int index) const;
    bool CanInsertAt(int index) const;
    int RelinkWaypointElements(const std::string& ident, int recordIndex);
    int RelinkAirportElements(const std::string& ident, int recordIndex);
    // Appends the route's name to names once for every element with that
    // identifier; 1.
    int UsesIdent(const std::string& ident, CStringArray& names) const;

    // Navigation questions.
    CVkrDatabaseKey GetProcedureReferenceKey(CDatabaseSet* set, int index) const;
    int GetElementPointCount(int index) const;
    int GetTotalWaypointCount() const;
    const CBaseDBRec* GetReferenceFix(std::uint32_t kindBit, int index, std::uint16_t& navType) const;

    // Storage link of the first element.
    std::uint16_t GetFirstType() const { return m_nFirstType; }
    std::uint16_t GetFirstRecord() const { return m_nFirstRecord; }
    void SetFirstLink(std::uint16_t type, std::uint16_t record)
    {
        m_nFirstType = type;
        m_nFirstRecord = record;
    }
    std::uint8_t GetKeptByte() const { return m_nKept; }
    int IsLinked() const { return m_bLinked; }
    void SetLinked(int linked) { m_bLinked = linked; }

    // The set this route resolves keys in: its database's set, or the
    // navigation set loaded now.
    CDatabaseSet* GetRouteSet() const;

protected:
    // Element type for the rules (unknown type bytes count as a GAP).
    int RuleType(int index) const;
    void InsertAt(int index, std::unique_ptr<CRouteRefDBRec> element);
    void EraseAt(int index);
    int RelinkElements(std::uint16_t code, const std::string& ident, int recordIndex);
    // Keeps an element as it is before its first replacement since the check.
    void NoteReplaced(int index);
    std::uint32_t GetBaseAllowedTypes(int index) const;
    // The checks of the elements in order, the independent ones left out on
    // request, with only those flagged.
    void CheckElements(CDatabaseSet* set, bool skipIndependent, const char* only);

    std::string m_strIdent;
    std::uint16_t m_nFirstType = 0xFFFF;
    std::uint16_t m_nFirstRecord = 0;
    std::uint8_t m_nKept = 0;
    // The count byte as read (the walk of the stored chain checks it).
    std::uint8_t m_nStoredCount = 0;
    std::vector<std::unique_ptr<CRouteRefDBRec>> m_elements;
    int m_bLinked = 0;
    // Made at the first replacement after a check: a route's record stays
    // in its heap block's size.
    std::unique_ptr<std::vector<CReplaced>> m_pReplaced;
};

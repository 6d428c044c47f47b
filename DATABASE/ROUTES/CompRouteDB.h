#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/StringArray.h"

class CCompRouteDBRec;
class CJepUpdateList;
class CRouteRefDBRec;

// The company route database (file CROUTE, type 496): up to 2000 routes;
// their elements are chained in the four reference files CRTEREF1-4
// (types 497-500), moved into the routes after a load (LinkElements) and
// back before a save (DistributeElements). Keeps the element budget that
// the FMS memory allows.
//
// An element's check result is a function of:
// - the navigation set and the system types (the set's and the
//   application's), and for elements of the pilot area the pilot set open;
// - the company points' identifiers, positions and indexes (a key found
//   names a point by index);
// - the element's type, overfly flag, navigation type and what its body's
//   check reads (CRouteElementBody::CheckUse, declared by each kind beside
//   its check), and the same of the one other element the check reads
//   (CCompRouteDBRec::CheckInput: a procedure's airport, the element an
//   airway is entered from; an airway entered where the airway before it
//   ends reads that one's fixes, its entry fix too, which the airway
//   before declares); the route's elements' types and order;
// - what its last check left: update status, moved distance, what the
//   body's check leaves (a kept key).
// The deferred check: a company set's save with no pilot set open, now
// and at the last check, whose navigation set and system types are as at
// the last check (CCompanyDBSet::MayKeepChecks; else the read-back checks
// all as a load does) reads its files back unchecked, finds the points whose
// identifier, position or index changed, and checks only the elements whose
// check may look one of them up (CheckAgainstNavDB with saved). A route
// read back as its twin was keeps the twin's results but for the elements
// that look up a changed identifier, those changed since the twin's check
// and those whose input (CheckInput) is checked again: these are checked.
// A twin not in a state a check left (its CheckedState) tells what changed
// only by the elements it replaced in place since (a point's edit relinks
// them; CCompRouteDBRec::GetReplacedSinceCheck): where the twin with those
// as they were is in a state a check left, the replaced elements that
// differ now are checked, and those whose input they may have chosen where
// their type changed. Nothing is kept for the routes no edit touched. A
// twin changed otherwise (a copy), or a route read back otherwise, is
// checked whole. Every route is checked (a full check) when the points
// are not sorted by identifier, one has an identifier over five
// characters, the member layout differs, the saved set holds no routes or
// another count of them, or the changed identifiers reach every element.
class CCompRouteDB : public CBaseDatabase {
    DECLARE_DYNCREATE(CCompRouteDB)
public:
    static constexpr std::uint16_t kType = 496;
    static constexpr int kCapacity = 2000;
    static constexpr int kElementLimit = 57999;
    static constexpr std::uint16_t kFirstRefType = 497;
    static constexpr std::uint16_t kLastRefType = 500;
    // Elements the four reference files hold together.
    static constexpr int kMaxDistributable = 4 * 58000;

    CCompRouteDB();
    ~CCompRouteDB() override;

    void Serialize(CArchive& ar) override;
    void RemoveAll() override;
    void SetSystemType(int type) override;
    void GetIDList(CStringArray& names) const override;
    bool GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
    // 1 stored; 0 when the index is outside or the elements would pass the limit.
    bool ReplaceRecord(int index, const CBaseDBRec& rec) override;
    bool DeleteRecord(int index) override;
    // The new index; -1 full or a route without elements, -2 element limit.
    int AddRecord(const CBaseDBRec& rec) override;
    int GetDataOffset() const override;

    // After the set loaded its members: moves every route's chain of
    // elements into the route. False (and no routes) when a chain loops,
    // leaves the files or shares a record with another chain.
    virtual bool LinkElements(CDatabaseSet* set);
    // Before the set writes its members: hands every element to the
    // reference files and rewrites the links. False when they do not fit.
    virtual bool DistributeElements(CDatabaseSet* set);
    virtual void AddUpdateReportLines(CJepUpdateList& updateList);
    virtual std::unique_ptr<CCompRouteDBRec> CreateRecord();
    // Checks every route and keeps the state each is left in (CheckedState).
    virtual void CheckAgainstNavDB();
    // The deferred check (the head above) after a load of files saved from
    // saved: checked holds the sorted CheckedStates of the last check,
    // changed the changed points' identifiers. The results are those of
    // CheckAgainstNavDB. Answers how many routes were checked, in whole or
    // in part.
    int CheckAgainstNavDB(const CCompRouteDB& saved, const std::vector<std::uint64_t>& checked,
                          std::vector<std::string> changed);
    // The CheckedState of every route as the last check left it, by index;
    // none after.
    std::vector<std::uint64_t> TakeCheckedStates() { return std::exchange(m_checkedStates, {}); }
    // What a route's check reads of it and leaves in it, as one number.
    static std::uint64_t CheckedState(const CCompRouteDBRec& route);
    // The same of one element; a route's CheckedState is made of its
    // elements' (element may be null).
    static std::uint64_t ElementState(const CRouteRefDBRec* element);

    // Element budget from the FMS memory left for routes.
    void SetMemorySize(int bytes, int systemType);
    int GetMemorySize() const { return m_nMemorySize; }
    int GetFreeElementCount() const { return m_nElementLimit - m_nElementsInUse; }
    int GetElementLimit() const { return m_nElementLimit; }
    int GetElementsInUse() const { return m_nElementsInUse; }
    // The routes whose element chains broke at the last LinkElements, left out.
    int GetRoutesLeftOut() const { return m_nRoutesLeftOut; }

    CCompRouteDBRec* GetRoute(int index) const;
    // The repair of one element with the navigation set; false when the
    // indexes name none.
    bool ApplyUpdateToElement(int routeIndex, int elementIndex, int mode);
    int RefreshWaypointElements(const std::string& ident, int recordIndex);
    int RefreshAirportElements(const std::string& ident, int recordIndex);
    // The names of the routes that use an identifier (once per element).
    bool FindRoutesUsingIdent(const std::string& ident, CStringArray& names) const;

    static void SetRouteSystemType(int type);
    static int GetRouteSystemType();

protected:
    CCompRouteDB(const std::string& name, std::uint16_t type, int capacity, int elementLimit);
    // A deep copy of a route of this database's kind, owned by it.
    virtual CCompRouteDBRec* NewRouteCopy(const CBaseDBRec& rec) const;
    // A new empty route of this database's kind for reading.
    virtual CCompRouteDBRec* NewRoute();
    // Reads the routes after the headers (count checked against the file).
    void ReadRoutes(CArchive& ar);
    void WriteRoutes(CArchive& ar);
    // The routes and elements a check takes.
    struct CSelection {
        enum : char { none = 0, all = 1, some = 2 };
        // Per route: none, all its elements or some.
        std::vector<char> routes;
        // Per route of some: where its entries start in the lists below,
        // an entry an element.
        std::vector<std::size_t> starts;
        // The routes of some one after another: a flag per element, set for
        // those checked, and the elements' ElementStates as taken (the
        // check makes those of the elements checked again). From
        // BulkMemory: after a point every route names moved, an entry for
        // every element, filled at once and dropped after the check.
        std::vector<char, TBulkAllocator<char>> elements;
        std::vector<std::uint64_t, TBulkAllocator<std::uint64_t>> words;
    };
    // The check of the selected routes and elements (every one without a
    // selection); each route checked, in whole or in part, leaves its
    // CheckedState.
    void CheckRoutes(const CSelection* which);
    // The deferred check's first part: routes and elements that keep their
    // twin's results take them and are taken out of which; false, nothing
    // taken, when the changed identifiers reach every element.
    bool TakeTwinResults(const CCompRouteDB& saved, const std::vector<std::uint64_t>& checked,
                         std::vector<std::string> changed, CSelection& which);
    // The waypoints selected whose checks depend on nothing else, checked
    // together (grouped by type and identifier).
    void CheckIndependentTogether(const CSelection* which);
    // The rest of what is selected of every route, in its order, and the
    // route's CheckedState.
    void CheckDependent(const CSelection* which);

    int m_nMemorySize = 0;
    int m_nElementsInUse = 0;
    int m_nRoutesLeftOut = 0;
    int m_nElementLimit;
    int m_nFullCapacity;
    int m_nFullElementLimit;
    std::vector<std::uint64_t> m_checkedStates;
};

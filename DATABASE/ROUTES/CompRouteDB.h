#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "platform/core/StringArray.h"

class CCompRouteDBRec;
class CJepUpdateList;

// The company route database (file CROUTE, type 496): up to 2000 routes;
// their elements are chained in the four reference files CRTEREF1-4
// (types 497-500), moved into the routes after a load (LinkElements) and
// back before a save (DistributeElements). Keeps the element budget that
// the FMS memory allows.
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
    // The check after a load of files saved from saved (the same routes in
    // the same order, both of this set): a route whose twin in saved is in
    // a state a check left (its CheckedState among the sorted checked) and
    // whose check looks up none of the changed identifiers (whatever their
    // case and trailing blanks) takes the twin's results over; the others
    // are checked. The results are those of CheckAgainstNavDB. Answers how
    // many routes were checked.
    int CheckAgainstNavDB(const CCompRouteDB& saved, const std::vector<std::uint64_t>& checked,
                          std::vector<std::string> changed);
    // The CheckedState of every route as the last check left it, by index;
    // none after.
    std::vector<std::uint64_t> TakeCheckedStates() { return std::exchange(m_checkedStates, {}); }
    // What a route's check reads of it and leaves in it (its elements as
    // stored, their update statuses, moved distances and kept keys), as
    // one number.
    static std::uint64_t CheckedState(const CCompRouteDBRec& route);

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
    // The check of the routes whose flag is set (every route without
    // flags); each route checked leaves its CheckedState.
    void CheckRoutes(const std::vector<char>* which);

    int m_nMemorySize = 0;
    int m_nElementsInUse = 0;
    int m_nRoutesLeftOut = 0;
    int m_nElementLimit;
    int m_nFullCapacity;
    int m_nFullElementLimit;
    std::vector<std::uint64_t> m_checkedStates;
};

#pragma once

#include <memory>

#include "platform/core/StringArray.h"

class CBaseDBRec;
class CUserDBSet;

// What the route pages ask of their database document (the company and
// pilot documents implement it; tests give their own). Route indexes are
// in document order.
class IRouteDocument {
public:
    virtual ~IRouteDocument() = default;
    // Per route: name, first and last identifier.
    virtual void GetRouteSummaries(CStringArray* ids, CStringArray* origins,
                                   CStringArray* destinations) const = 0;
    // A copy of route index (the caller deletes it); negative when it cannot be read.
    virtual int GetRoute(int index, CBaseDBRec** rec) const = 0;
    virtual bool ReplaceRoute(int index, const CBaseDBRec& rec) = 0;
    virtual bool DeleteRoute(int index) = 0;
    // The stored copy's index; negative when the database is full.
    virtual int AddRoute(const CBaseDBRec& rec) = 0;
    virtual void NewRouteRecord(std::unique_ptr<CBaseDBRec>& rec) = 0;
    virtual int GetRouteCount() const = 0;
    virtual int GetMaxRoutes() const = 0;
    // The set the routes belong to.
    virtual CUserDBSet* GetRouteDatabaseSet() const = 0;
    // The routes changed behind the document's back (a text import).
    virtual void RouteDataChanged() = 0;
    virtual void SaveDatabase() = 0;
    virtual void ExportDatabase() = 0;
};

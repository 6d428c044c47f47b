#pragma once

#include <memory>
#include <string>

#include "platform/core/StringArray.h"

class CBaseDBRec;
class CUserDBSet;

// The user point kinds a database window lists.
enum class EPointKind { waypoint, airport, alignment };

// What the point pages (and the update report's point edits) ask of their
// database document; the company and pilot documents implement it through
// small adapters, tests give their own. Indexes are database order, which
// is ascending identifier order.
class IPointDocument {
public:
    virtual ~IPointDocument() = default;

    // "Company" or "Pilot": the owner word of store messages and print titles.
    virtual const char* PointOwnerName() const = 0;
    virtual void GetPointIDList(EPointKind kind, CStringArray* ids) const = 0;
    // 1 and a new copy of record index (the caller deletes it); 0 when there
    // is no such record.
    virtual int GetPoint(EPointKind kind, int index, CBaseDBRec** rec) const = 0;
    // Store a copy: the new index, -3 full, -2 identifier not free, -1
    // failure. AddPoint updates the views, AddPointQuiet does not; both mark
    // the document modified.
    virtual int AddPoint(EPointKind kind, const CBaseDBRec& rec) = 0;
    virtual int AddPointQuiet(EPointKind kind, const CBaseDBRec& rec) = 0;
    // Removes record index (no view update).
    virtual bool DeletePoint(EPointKind kind, int index) = 0;
    // A new empty record of the kind; null when the set cannot make one.
    virtual void NewPointRecord(EPointKind kind, std::unique_ptr<CBaseDBRec>& rec) = 0;
    // The capacity of the kind's database (0 without one).
    virtual int GetMaxPoints(EPointKind kind) const = 0;
    // Whether anything of the set (routes, procedures, runways) uses the
    // point; the users' names into users when given.
    virtual bool IsPointInUse(EPointKind kind, int index, const CBaseDBRec& rec,
                              CStringArray* users) const = 0;
    // Re-points the users of the identifier to record index (index >= 0).
    virtual void RelinkPoint(EPointKind kind, const std::string& ident, int index) = 0;
    // The set the point dialogs check identifiers and find references in.
    virtual CUserDBSet* GetPointSet() const = 0;
    // FMS memory used by the navigation database and the set, in percent
    // (company sets; 0 where no figure applies).
    virtual double GetFmsMemoryUsed() const { return 0.0; }
    // After points were stored past the document (a text import): marks
    // the document modified and updates the views.
    virtual void PointDataChanged() = 0;
};

// The noun of a kind: "Waypoint", "Airport", "Alignment".
const char* PointNoun(EPointKind kind);

// The message of a negative store result for an owner ("Company", "Pilot").
std::string PointStoreText(const std::string& owner, EPointKind kind, int result);
// Shows the message of a negative store result of New or Edit ("The
// Waypoint Database is Full", "The ID you have chosen has already been
// used", "MDN was unable to store to the Company Waypoint Database").
void ShowPointStoreMessage(const IPointDocument& doc, EPointKind kind, int result);

// Stores the edited copy of a point that was taken out of its database for
// its edit dialog. The original stays with the caller until the edited copy
// is stored: when storing fails, the store message is shown, the original
// goes back and the user is told. The users of the point are relinked only
// to an index that exists. Returns the edited copy's index, or the negative
// store result.
int StoreEditedPoint(IPointDocument& doc, EPointKind kind, const CBaseDBRec& edited,
                     const CBaseDBRec& original);
// Puts the unchanged original back (Cancel): its index, negative when that
// failed (the user is told).
int RestorePoint(IPointDocument& doc, EPointKind kind, const CBaseDBRec& original);

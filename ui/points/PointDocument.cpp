/*
 * Words the messages for a failed point store and puts an edited point back into its database. A
 * store result of 0 or more is the record's new index, and a negative one selects the message.
 * StoreEditedPoint tries the edited copy first and falls back on RestorePoint, so the caller must
 * keep the original alive until it returns.
 */
#include "ui/points/PointDocument.h"

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "platform/core/MessageBox.h"

namespace {
constexpr unsigned kStoreHelp = 4143;

std::string IdentOf(const CBaseDBRec& rec)
{
    // An identifier may end in blanks or zero characters: "AB  " gives "AB", and padding alone
    // gives an empty string.
    std::string id = rec.GetID();
    while (!id.empty() && (id.back() == ' ' || id.back() == '\0'))
        id.pop_back();
    return id;
}
}  // namespace

const char* PointNoun(EPointKind kind)
{
    switch (kind) {
        case EPointKind::airport:
            return "Airport";
        case EPointKind::alignment:
            return "Alignment";
        case EPointKind::waypoint:
            break;
    }
    return "Waypoint";
}

std::string PointStoreText(const std::string& owner, EPointKind kind, int result)
{
    const std::string noun = PointNoun(kind);
    if (result == -3)
        return "The " + noun + " Database is Full";
    if (result == -2)
        return "The ID you have chosen has already been used";
    // Reached by -1 and by any other result without a text of its own.
    return "MDN was unable to store to the " + owner + " " + noun + " Database";
}

void ShowPointStoreMessage(const IPointDocument& doc, EPointKind kind, int result)
{
    if (result < 0)
        MdnMessageBox(PointStoreText(doc.PointOwnerName(), kind, result), MB_OK, kStoreHelp);
}

int RestorePoint(IPointDocument& doc, EPointKind kind, const CBaseDBRec& original)
{
    const int index = doc.AddPoint(kind, original);
    if (index >= 0)
        doc.RelinkPoint(kind, IdentOf(original), index);
    else
        MdnMessageBox(std::string(PointNoun(kind)) + " " + IdentOf(original) + " could not be stored again.",
                      MB_ICONERROR);
    return index;
}

int StoreEditedPoint(IPointDocument& doc, EPointKind kind, const CBaseDBRec& edited,
                     const CBaseDBRec& original)
{
    const int index = doc.AddPoint(kind, edited);
    if (index >= 0) {
        // The database is in identifier order, so a changed identifier can move the record. The
        // users are therefore linked to the index just returned, not to the one it had before the
        // edit.
        doc.RelinkPoint(kind, IdentOf(edited), index);
        return index;
    }
    ShowPointStoreMessage(doc, kind, index);
    if (RestorePoint(doc, kind, original) >= 0)
        MdnMessageBox("The changes could not be stored; " + std::string(PointNoun(kind)) + " " +
                          IdentOf(original) + " is kept as it was.",
                      MB_ICONWARNING);
    return index;
}

/*
 * Carries a user point between its record and a definition dialog. The Fill functions read the
 * record, with its references gathered by ReferencesOfPoint, and ReadPointDialog writes the
 * dialog's result back through SetPointReferences. An empty ref2 means at most one reference and
 * an empty ref1 with it means none, and this convention picks the branch in both directions.
 */
#include "ui/points/PointReferences.h"

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "ui/points/AirportDlg.h"
#include "ui/points/WaypointDlg.h"

namespace {
std::string IdentOf(const char ident[5])
{
    // The five characters need not end in a zero, so the length is given. The text is cut at the
    // first zero, then trailing blanks go: "AB" followed by a zero and two other characters gives
    // "AB", and "ABC  " gives "ABC".
    std::string id(ident, 5);
    id = id.substr(0, id.find('\0'));
    while (!id.empty() && id.back() == ' ')
        id.pop_back();
    return id;
}

std::uint8_t TypeByte(std::uint16_t type)
{
    // The high byte is dropped: 0x0102 becomes 0x02.
    return static_cast<std::uint8_t>(type & 0xFF);
}
}  // namespace

CPointDialogRefs ReferencesOfPoint(const CUserPointRec& rec)
{
    CPointDialogRefs refs;
    char id1[5] = {}, id2[5] = {};
    // The pair is asked for first and the single reference only when there is no pair. In the
    // single case ref2 stays empty, which SetPointReferences reads as one reference.
    if (rec.GetReferences(id1, refs.lat1, refs.lon1, refs.var1, refs.type1, id2, refs.lat2, refs.lon2,
                          refs.var2, refs.type2)) {
        refs.ref1 = IdentOf(id1);
        refs.ref2 = IdentOf(id2);
    } else if (rec.GetReference(id1, refs.lat1, refs.lon1, refs.var1, refs.type1)) {
        refs.ref1 = IdentOf(id1);
    }
    return refs;
}

void SetPointReferences(CUserPointRec& rec, const CPointDialogRefs& refs)
{
    if (refs.ref2.empty()) {
        // Links are cleared even when ref1 is empty, because that is how references removed in the
        // dialog disappear from the record.
        rec.ClearRefLinks();
        if (!refs.ref1.empty())
            rec.SetReference(refs.ref1, refs.lat1, refs.lon1, refs.var1, TypeByte(refs.type1));
        return;
    }
    rec.SetReferences(refs.ref1, refs.lat1, refs.lon1, refs.ref2, refs.lat2, refs.lon2, refs.var1, refs.var2,
                      TypeByte(refs.type1), TypeByte(refs.type2));
}

void FillPointDialog(CWaypointDlg& dlg, const CUserPointRec* rec)
{
    if (!rec) {
        dlg.SetData(std::string(), CDbLatLon(), CDbLatLon(), std::string(), CDbLatLon(), CDbLatLon(),
                    std::string(), CDbLatLon(), CDbLatLon(), 0.0, 0.0, 0, 0);
        return;
    }
    CDbLatLon lat, lon;
    rec->GetDbLat(lat);
    rec->GetDbLon(lon);
    const CPointDialogRefs refs = ReferencesOfPoint(*rec);
    // A lone reference also takes the SetData branch, with ref2 empty.
    if (refs.ref1.empty())
        dlg.SetIdentAndPosition(rec->GetID(), lat, lon);
    else
        dlg.SetData(rec->GetID(), lat, lon, refs.ref1, refs.lat1, refs.lon1, refs.ref2, refs.lat2, refs.lon2,
                    refs.var1, refs.var2, refs.type1, refs.type2);
}

void FillAirportDialog(CAirportDlg& dlg, const CUserPointRec* rec)
{
    std::string ident;
    CDbLatLon lat, lon;
    std::int32_t elevation = 0;
    double variation = 0.0;
    CPointDialogRefs refs;
    if (rec) {
        ident = rec->GetID();
        rec->GetDbLat(lat);
        rec->GetDbLon(lon);
        rec->GetElevation(elevation);
        rec->GetStoredMagVar(variation);
        refs = ReferencesOfPoint(*rec);
    }
    // A null record arrives here with the defaults above, so a new airport needs no branch of its
    // own.
    dlg.SetData(ident, lat, lon, elevation, static_cast<float>(variation), refs.ref1, refs.lat1, refs.lon1,
                refs.ref2, refs.lat2, refs.lon2, refs.var1, refs.var2, refs.type1, refs.type2);
}

void ReadPointDialog(const CWaypointDlg& dlg, CUserPointRec& rec)
{
    std::string ident;
    CDbLatLon lat, lon;
    CPointDialogRefs refs;
    // The airport dialog is a waypoint dialog with more fields, so its real type is tested first
    // to reach the longer GetResult.
    if (const auto* airportDlg = dynamic_cast<const CAirportDlg*>(&dlg)) {
        int elevation = 0;
        float variation = 0.0f;
        airportDlg->GetResult(ident, lat, lon, elevation, variation, refs.ref1, refs.lat1, refs.lon1,
                              refs.ref2, refs.lat2, refs.lon2, refs.var1, refs.var2, refs.type1, refs.type2);
        // Elevation and variation are dropped when the record is not an airport.
        if (auto* airport = dynamic_cast<CAirportRec*>(&rec)) {
            airport->SetElevation(elevation);
            airport->SetMagVar(variation);
        }
    } else {
        dlg.GetResult(ident, lat, lon, refs.ref1, refs.lat1, refs.lon1, refs.ref2, refs.lat2, refs.lon2,
                      refs.var1, refs.var2, refs.type1, refs.type2);
    }
    SetPointReferences(rec, refs);
    rec.SetIdent(ident);
    rec.SetPosition(lat, lon);
}

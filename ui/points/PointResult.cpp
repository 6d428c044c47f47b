/*
 * Moves a definition dialog's result into a point record and fills a dialog from a record, with
 * the references as an option. The airport functions add elevation and variation to what the point
 * functions handle. With withReferences false, writing leaves the record's links alone and filling
 * shows none, so both directions of one edit should be given the same value.
 */
#include "ui/points/PointResult.h"

#include "DATABASE/COMMON/AirportRec.h"
#include "ui/points/AirportDlg.h"
#include "ui/points/WaypointDlg.h"

namespace {
// The references of a point as the dialogs take them: identifiers of at
// most five characters without trailing blanks; empty when absent.
struct CDialogRefs {
    std::string ref1, ref2;
    CDbLatLon lat1, lon1, lat2, lon2;
    double var1 = 0.0, var2 = 0.0;
    std::uint16_t type1 = 0, type2 = 0;
};

std::string RefIdent(const char ident[5])
{
    // Copies by length because the field may use all five characters without a closing zero.
    // Whatever follows a first zero is cut off before the trailing blanks are removed.
    std::string id(ident, 5);
    id = id.substr(0, id.find('\0'));
    while (!id.empty() && id.back() == ' ')
        id.pop_back();
    return id;
}

CDialogRefs ReferencesOf(const CUserPointRec& rec)
{
    CDialogRefs refs;
    char id1[5] = {}, id2[5] = {};
    // A record with two references fills both halves. Otherwise the single one goes into the first
    // half and ref2 stays empty, which marks it as absent.
    if (rec.GetReferences(id1, refs.lat1, refs.lon1, refs.var1, refs.type1, id2, refs.lat2, refs.lon2,
                          refs.var2, refs.type2)) {
        refs.ref1 = RefIdent(id1);
        refs.ref2 = RefIdent(id2);
    } else if (rec.GetReference(id1, refs.lat1, refs.lon1, refs.var1, refs.type1)) {
        refs.ref1 = RefIdent(id1);
    }
    return refs;
}
}  // namespace

void SetPointFromDialog(CUserPointRec& rec, const CWaypointDlg& dlg, bool withReferences)
{
    std::string ident, ref1, ref2;
    CDbLatLon lat, lon, lat1, lon1, lat2, lon2;
    double var1 = 0.0, var2 = 0.0;
    std::uint16_t type1 = 0, type2 = 0;
    dlg.GetResult(ident, lat, lon, ref1, lat1, lon1, ref2, lat2, lon2, var1, var2, type1, type2);
    // The reference links keep the low byte of the database type code.
    if (!withReferences) {
    } else if (!ref2.empty()) {
        rec.SetReferences(ref1, lat1, lon1, ref2, lat2, lon2, var1, var2,
                          static_cast<std::uint8_t>(type1 & 0xFF), static_cast<std::uint8_t>(type2 & 0xFF));
    } else {
        // The old links go first, so that a reference emptied in the dialog, or the second of a
        // former pair, does not stay in the record.
        rec.ClearRefLinks();
        if (!ref1.empty())
            rec.SetReference(ref1, lat1, lon1, var1, static_cast<std::uint8_t>(type1 & 0xFF));
    }
    rec.SetIdent(ident);
    rec.SetPosition(lat, lon);
}

void SetAirportFromDialog(CAirportRec& rec, const CAirportDlg& dlg, bool withReferences)
{
    SetPointFromDialog(rec, dlg, withReferences);
    std::string ident;
    CDbLatLon lat, lon;
    int elevation = 0;
    float magVar = 0.0f;
    // The second read of the dialog serves elevation and variation alone. Identifier and position
    // were already stored by the call above.
    dlg.GetAirportData(ident, lat, lon, elevation, magVar);
    std::int32_t before = 0;
    rec.GetElevation(before);
    // An unknown elevation must not turn into a real one just because the dialog was confirmed. If
    // the missing value reads as 0 and the dialog returns 0, nothing is stored and it stays
    // missing; if it returns 250, that is stored. An elevation that is not missing is written even
    // when unchanged.
    if (!(rec.IsElevationMissing() && elevation == before))
        rec.SetElevation(elevation);
    rec.SetMagVar(magVar);
}

void FillPointDialog(CWaypointDlg& dlg, const CUserPointRec* rec, bool withReferences)
{
    if (!rec) {
        dlg.SetData(std::string(), CDbLatLon(), CDbLatLon(), std::string(), CDbLatLon(), CDbLatLon(),
                    std::string(), CDbLatLon(), CDbLatLon(), 0.0, 0.0, 0, 0);
        return;
    }
    CDbLatLon lat, lon;
    rec->GetDbLat(lat);
    rec->GetDbLon(lon);
    // Unwanted references become an empty set, so the test below treats them like a point that has
    // none.
    const CDialogRefs refs = withReferences ? ReferencesOf(*rec) : CDialogRefs();
    if (refs.ref1.empty())
        dlg.SetIdentAndPosition(rec->GetID(), lat, lon);
    else
        dlg.SetData(rec->GetID(), lat, lon, refs.ref1, refs.lat1, refs.lon1, refs.ref2, refs.lat2, refs.lon2,
                    refs.var1, refs.var2, refs.type1, refs.type2);
}

void FillAirportDialog(CAirportDlg& dlg, const CAirportRec* rec, bool withReferences)
{
    std::string ident;
    CDbLatLon lat, lon;
    std::int32_t elevation = 0;
    double variation = 0.0;
    CDialogRefs refs;
    if (rec) {
        ident = rec->GetID();
        rec->GetDbLat(lat);
        rec->GetDbLon(lon);
        rec->GetElevation(elevation);
        rec->GetStoredMagVar(variation);
        if (withReferences)
            refs = ReferencesOf(*rec);
    }
    if (!withReferences) {
        // Goes through the call without reference arguments, so the dialog is handed no empty
        // references.
        dlg.SetAirportData(ident, lat, lon, elevation, static_cast<float>(variation));
        return;
    }
    dlg.SetData(ident, lat, lon, elevation, static_cast<float>(variation), refs.ref1, refs.lat1, refs.lon1,
                refs.ref2, refs.lat2, refs.lon2, refs.var1, refs.var2, refs.type1, refs.type2);
}

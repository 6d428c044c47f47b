#include "ui/points/PointResult.h"

#include "DATABASE/COMMON/AirportRec.h"
#include "ui/points/AirportDlg.h"
#include "ui/points/WaypointDlg.h"

void SetPointFromDialog(CUserPointRec& rec, const CWaypointDlg& dlg)
{
    std::string ident, ref1, ref2;
    CDbLatLon lat, lon, lat1, lon1, lat2, lon2;
    double var1 = 0.0, var2 = 0.0;
    std::uint16_t type1 = 0, type2 = 0;
    dlg.GetResult(ident, lat, lon, ref1, lat1, lon1, ref2, lat2, lon2, var1, var2, type1, type2);
    // The reference links keep the low byte of the database type code.
    if (!ref2.empty()) {
        rec.SetReferences(ref1, lat1, lon1, ref2, lat2, lon2, var1, var2,
                          static_cast<std::uint8_t>(type1 & 0xFF), static_cast<std::uint8_t>(type2 & 0xFF));
    } else {
        rec.ClearRefLinks();
        if (!ref1.empty())
            rec.SetReference(ref1, lat1, lon1, var1, static_cast<std::uint8_t>(type1 & 0xFF));
    }
    rec.SetIdent(ident);
    rec.SetPosition(lat, lon);
}

void SetAirportFromDialog(CAirportRec& rec, const CAirportDlg& dlg)
{
    SetPointFromDialog(rec, dlg);
    std::string ident;
    CDbLatLon lat, lon;
    int elevation = 0;
    float magVar = 0.0f;
    dlg.GetAirportData(ident, lat, lon, elevation, magVar);
    rec.SetElevation(elevation);
    rec.SetMagVar(magVar);
}

/*
 * Supplies the company versions of the point page hooks, one set for waypoints and one for
 * airports. MakeDialog turns a record, or null for a new point, into a filled dialog, and
 * ReadDialog carries the dialog's values back into a record. Both pages share one count line and
 * hand the document's point set to the dialog. Waypoints exchange just identifier and position,
 * while airports add elevation and variation.
 */
#include "ui/points/CompanyPointPages.h"

#include "DATABASE/COMMON/AirportRec.h"
#include "foundation/GenStr.h"
#include "ui/points/PointForms.h"

namespace {
// The count line of both pages; 5000 is part of the text.
std::string CompanyCountLine(const IPointDocument* doc, const char* noun, int count)
{
    // With 12 waypoints and 3.4 percent used this gives "12 Waypoints (5000 Max)        FMS Memory
    // Used: 3.4% ". The 0.0 branch covers a missing document and makes the argument a double, as
    // %.1f requires.
    return FormatString("%d %s (5000 Max)        FMS Memory Used: %.1f%% ", count, noun,
                        doc ? doc->GetFmsMemoryUsed() : 0.0);
}
}  // namespace

CCompanyWaypointViewPage::CCompanyWaypointViewPage() : CPointViewPage(EPointKind::waypoint)
{
    m_bPrintSupport = true;
}

CCompanyWaypointViewPage::~CCompanyWaypointViewPage() = default;

std::string CCompanyWaypointViewPage::CountLine(int count) const
{
    return CompanyCountLine(PointDocument(), "Waypoints", count);
}

std::unique_ptr<CWaypointDlg> CCompanyWaypointViewPage::MakeDialog(const CBaseDBRec* rec)
{
    auto dlg = std::make_unique<CCWaypointDlg>(this);
    IPointDocument* doc = PointDocument();
    dlg->m_pSet = doc ? doc->GetPointSet() : nullptr;
    CDbLatLon lat(0.0), lon(0.0);
    // A null record means a new point: the position stays at 0, 0 and the identifier is empty.
    if (rec) {
        rec->GetDbLat(lat);
        rec->GetDbLon(lon);
    }
    dlg->SetIdentAndPosition(rec ? rec->GetID() : std::string(), lat, lon);
    return dlg;
}

void CCompanyWaypointViewPage::ReadDialog(const CWaypointDlg& dlg, CBaseDBRec& rec)
{
    // A record of another type is left untouched.
    auto* point = dynamic_cast<CUserPointRec*>(&rec);
    if (!point)
        return;
    std::string ident;
    CDbLatLon lat, lon;
    dlg.GetIdentAndPosition(ident, lat, lon);
    point->SetIdent(ident);
    point->SetPosition(lat, lon);
}

CCompanyAirportViewPage::CCompanyAirportViewPage() : CPointViewPage(EPointKind::airport)
{
    m_bPrintSupport = true;
}

CCompanyAirportViewPage::~CCompanyAirportViewPage() = default;

std::string CCompanyAirportViewPage::CountLine(int count) const
{
    return CompanyCountLine(PointDocument(), "Airports", count);
}

std::unique_ptr<CWaypointDlg> CCompanyAirportViewPage::MakeDialog(const CBaseDBRec* rec)
{
    auto dlg = std::make_unique<CCAirportDlg>(this);
    IPointDocument* doc = PointDocument();
    dlg->m_pSet = doc ? doc->GetPointSet() : nullptr;
    // A null record and one that is not an airport both end up as null here, so either opens the
    // form with empty and zero values.
    const auto* airport = dynamic_cast<const CAirportRec*>(rec);
    CDbLatLon lat(0.0), lon(0.0);
    if (airport) {
        airport->GetDbLat(lat);
        airport->GetDbLon(lon);
    }
    std::int32_t elevation = 0;
    if (airport)
        airport->GetElevation(elevation);
    dlg->SetAirportData(airport ? airport->GetID() : std::string(), lat, lon, elevation,
                        airport ? airport->GetMagVarValue() : 0.0f);
    return dlg;
}

void CCompanyAirportViewPage::ReadDialog(const CWaypointDlg& dlg, CBaseDBRec& rec)
{
    auto* airport = dynamic_cast<CAirportRec*>(&rec);
    // GetAirportData belongs to CAirportDlg, not to the base dialog, hence the second cast. Both
    // casts must succeed before a field is written, so the record is never half updated by a
    // mismatch.
    const auto* form = dynamic_cast<const CAirportDlg*>(&dlg);
    if (!airport || !form)
        return;
    std::string ident;
    CDbLatLon lat, lon;
    int elevation = 0;
    float magVar = 0.0f;
    form->GetAirportData(ident, lat, lon, elevation, magVar);
    airport->SetIdent(ident);
    airport->SetPosition(lat, lon);
    airport->SetElevation(elevation);
    airport->SetMagVar(magVar);
}

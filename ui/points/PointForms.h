#pragma once

#include <cstdint>
#include <string>

#include "platform/core/StringArray.h"
#include "ui/points/AirportDlg.h"
#include "ui/points/AlignmentDlg.h"
#include "ui/points/WaypointDlg.h"

class CCompanyDBSet;
class CPilotDBSet;
class CUserDBSet;
class QWidget;

// The company and pilot forms of the point definition dialogs: the
// identifier check and the reference look-ups through the set the point
// goes into. Whoever opens one sets m_pSet first.
namespace PointForms {
// Reference kinds: the navigation points (0x81F) and the set's own points.
constexpr std::uint32_t kCompanyRefMask = 0x600081F;
constexpr std::uint32_t kPilotRefMask = 0x1C0081F;

// Chooses among several results: the index chosen, -1 on Cancel. Replaceable (tests).
extern int (*ChooseResult)(QWidget* parent, const CStringArray& names, const CStringArray& details,
                           const std::string& title);

// Every record with the identifier of the mask's kinds (the set's own first,
// then the navigation database's); one is taken, several offered in a list.
bool SearchReference(QWidget* parent, const CUserDBSet* set, std::uint32_t mask, const std::string& ident,
                     CDbLatLon& lat, CDbLatLon& lon, double& magVar, bool& magVarKnown, std::string& info,
                     std::uint16_t& type);
// The record with the identifier at exactly that position: the navigation
// database first, then the set.
bool LookupReference(const CUserDBSet* set, std::uint32_t mask, const std::string& ident, CDbLatLon& lat,
                     CDbLatLon& lon, double& magVar, bool& magVarKnown, std::string& info,
                     std::uint16_t& type);
// Whether the identifier is free in the set (company or pilot rules). The
// edited point's own identifier (ownIdent) is free unless the navigation
// database uses it.
bool IsIdentifierFree(const CUserDBSet* set, const std::string& ident, const std::string& ownIdent = {});
}  // namespace PointForms

// The three form operations, the same for every point dialog of a set.
template <class Base, std::uint32_t Mask>
class TPointForm : public Base {
public:
    using Base::Base;

    bool ValidateIdent() override;
    bool SearchReference(const std::string& ident, CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                         bool& magVarKnown, std::string& info, std::uint16_t& type) override
    {
        return PointForms::SearchReference(this, m_pSet, Mask, ident, lat, lon, magVar, magVarKnown, info,
                                           type);
    }
    bool LookupReference(const std::string& ident, CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                         bool& magVarKnown, std::string& info, std::uint16_t& type) override
    {
        return PointForms::LookupReference(m_pSet, Mask, ident, lat, lon, magVar, magVarKnown, info, type);
    }

    // The set the point goes into (not owned).
    CUserDBSet* m_pSet = nullptr;
    // Editing a stored point: its identifier, which the point may keep.
    std::string m_strOwnIdent;
};

// Company waypoint and airport (dialogs 597 and 601).
class CCWaypointDlg : public TPointForm<CWaypointDlg, PointForms::kCompanyRefMask> {
public:
    explicit CCWaypointDlg(QWidget* parent = nullptr) : TPointForm(parent) {}
};
class CCAirportDlg : public TPointForm<CAirportDlg, PointForms::kCompanyRefMask> {
public:
    explicit CCAirportDlg(QWidget* parent = nullptr) : TPointForm(parent) {}
};
// Pilot waypoint, airport and alignment point (dialogs 597, 601 and 602).
class CPWaypointDlg : public TPointForm<CWaypointDlg, PointForms::kPilotRefMask> {
public:
    explicit CPWaypointDlg(QWidget* parent = nullptr) : TPointForm(parent) {}
};
class CPAirportDlg : public TPointForm<CAirportDlg, PointForms::kPilotRefMask> {
public:
    explicit CPAirportDlg(QWidget* parent = nullptr) : TPointForm(parent) {}
};
class CPAlignmentDlg : public TPointForm<CAlignmentDlg, PointForms::kPilotRefMask> {
public:
    explicit CPAlignmentDlg(QWidget* parent = nullptr) : TPointForm(parent) {}
};

template <class Base, std::uint32_t Mask>
bool TPointForm<Base, Mask>::ValidateIdent()
{
    if (!this->m_bIdentLeft)
        return this->m_bLastIdentCheck;
    this->m_bIdentLeft = false;
    this->UpdateData(true);
    this->m_bLastIdentCheck = PointForms::IsIdentifierFree(m_pSet, this->m_strIdent, m_strOwnIdent);
    if (!this->m_bLastIdentCheck) {
        MdnMessageBox(3427, MB_OK, 4174);
        this->FocusControl(CWaypointDlg::IDC_IDENT, true);
    }
    return this->m_bLastIdentCheck;
}

/*
 * Moves pilot and aircraft records between the stores given by the caller, two working copies and
 * the controls of a flight-plan dialog. The setters have to run before LoadDetails, because a
 * store that is still null is skipped there and again in SaveDetails. Typed values go into a
 * working copy through ApplyTyped, and the code here writes to the stores only in SaveDetails. The
 * field helpers walk tables that pair a control id with a plan member or a value key, so a dialog
 * describes its form as data.
 */
#include "ui/print/PlanDetailsDlg.h"

#include "flightplan/PilotInfo.h"
#include "flightplan/PlaneInfo.h"
#include "foundation/ErrLog.h"
#include "platform/core/MessageBox.h"
#include "ui/print/DialogFields.h"

namespace {
const char* const kSrc = "PLANDLG";
}  // namespace

CPlanDetailsDlg::CPlanDetailsDlg(unsigned templateId, QWidget* parent) : CDialog(templateId, parent) {}

void CPlanDetailsDlg::SetPilotInfo(CPilotInfo* pilots)
{
    MDN_ASSERT(kSrc, pilots != nullptr);
    m_pPilots = pilots;
}

void CPlanDetailsDlg::SetPlaneInfo(CPlaneInfo* planes)
{
    MDN_ASSERT(kSrc, planes != nullptr);
    m_pPlanes = planes;
}

void CPlanDetailsDlg::LoadDetails()
{
    if (m_pPilots)
        m_pilots.LoadFrom(*m_pPilots);
    if (m_pPlanes)
        m_planes.LoadFrom(*m_pPlanes);
}

int CPlanDetailsDlg::FillNames(int comboId, CPlanDetails& details)
{
    std::vector<std::string> names;
    for (int i = 0; i < details.GetCount(); ++i)
        names.push_back(details.GetName(i));
    AddComboStrings(*this, comboId, names);
    // With no names the method returns before SetCurrent, so the current entry of an empty copy
    // stays untouched.
    if (names.empty())
        return -1;
    // The checked slot is written back with SetCurrent, so the working copy and the combo box
    // agree on one index.
    const int slot = details.GetCurrentChecked();
    details.SetCurrent(slot);
    SetComboSelection(*this, comboId, slot);
    return slot;
}

int CPlanDetailsDlg::SelectSlot(int comboId, CPlanDetails& details)
{
    const int slot = GetComboSelection(*this, comboId);
    // A negative slot means that nothing is selected; the entry that was current before then stays
    // current.
    if (slot >= 0)
        details.SetCurrent(slot);
    return slot;
}

CPlanDetails::EResult CPlanDetailsDlg::ApplyTyped(CPlanDetails& details, const std::string& name,
                                                  const std::vector<std::pair<int, std::string>>& values,
                                                  const char* what)
{
    const CPlanDetails::EResult result = details.Apply(name, values);
    // Only a full store is told to the user here; the caller has to act on the other results
    // itself.
    if (result == CPlanDetails::kFull)
        MdnMessageBox(std::string("Maximum number of ") + what + " reached.", MB_OK);
    return result;
}

void CPlanDetailsDlg::SaveDetails()
{
    if (m_pPilots)
        m_pilots.SaveTo(*m_pPilots);
    if (m_pPlanes)
        m_planes.SaveTo(*m_pPlanes);
}

void CPlanDetailsDlg::LimitFields(LimitTable limits)
{
    for (const auto& [id, max] : limits) {
        if (max > 0)
            LimitText(*this, id, max);
        MakeUpperCase(*this, id);
    }
}

void CPlanDetailsDlg::NumberBoxes(NumberBoxTable boxes)
{
    for (const CNumberBox& box : boxes)
        NumberBox(*this, box.id);
}

bool CPlanDetailsDlg::CheckNumberBoxes(NumberBoxTable boxes)
{
    // Stops at the first box that fails, so the user gets one message at a time.
    for (const CNumberBox& box : boxes)
        if (!CheckNumberBox(*this, box))
            return false;
    return true;
}

void CPlanDetailsDlg::ShowPlanFields(BoundTable fields, const CFlightPlanInfoFields& plan)
{
    for (const auto& [id, member] : fields)
        SetDlgItemText(id, plan.*member);
}

void CPlanDetailsDlg::ReadPlanFields(BoundTable fields, CFlightPlanInfoFields& plan) const
{
    // An empty field counts as well: its empty text replaces the plan's old value.
    for (const auto& [id, member] : fields)
        plan.*member = GetDlgItemText(id);
}

void CPlanDetailsDlg::ShowDetailFields(KeyTable fields, const CPlanDetails& details, int slot)
{
    for (const auto& [id, key] : fields)
        SetDlgItemText(id, details.GetValue(key, slot));
}

void CPlanDetailsDlg::ReadDetailFields(KeyTable fields,
                                       std::vector<std::pair<int, std::string>>& values) const
{
    // The vector is not cleared, so several tables can be gathered into it before one ApplyTyped
    // call.
    for (const auto& [id, key] : fields)
        values.emplace_back(key, GetDlgItemText(id));
}

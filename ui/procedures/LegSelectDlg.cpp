/*
 * Runs the picture-button dialog in which a leg's type is picked. One static column table drives
 * both the dialog template and the graying of the group boxes, so layout and behaviour stay in
 * step. The caller sets the offered types before the dialog runs; OnInitDialog draws and enables
 * the buttons from them. OnCommand turns a press into type defaults on the dialog's own leg copy
 * and runs the leg input on it. An accepted input closes this dialog too, while a cancelled one
 * leaves it open for another choice.
 */
#include "ui/procedures/LegSelectDlg.h"

#include <QIcon>
#include <QPushButton>

#include "platform/qt/Images.h"
#include "platform/qt/QtText.h"
#include "ui/procedures/LegInputDlg.h"
#include "ui/procedures/LegPicture.h"

namespace {
using L = CPilotSSALegObject;
// Columns wide enough for the longest group title under the desktop's fonts.
constexpr int kButtonW = 50, kButtonH = 30, kColumnW = 76, kRowH = 34, kTop = 18;

// Columns of buttons, each with its group box (0: none) and title.
struct SColumn {
    int group;
    const char* title;
    std::vector<int> types;
};
const std::vector<SColumn>& Columns()
{
    // The order here is the screen order, and a type's place in its list is its row. Template()
    // sizes the dialog for six columns and five rows, so a seventh column or a sixth button in a
    // column needs those factors changed as well.
    static const std::vector<SColumn> columns = {
        {0, "", {L::IF, L::TF, L::DF, L::PI}},
        {1575, "Course To", {L::CF, L::CR, L::CA, L::CI, L::CD}},
        {1576, "Course From Fix To", {L::FD, L::FA, L::FC, L::FM}},
        {1454, "Hold", {L::HF, L::HA, L::HM}},
        {1545, "Heading To", {L::VR, L::VA, L::VI, L::VD, L::VM}},
        {1544, "Arc", {L::RF, L::AF}},
    };
    return columns;
}

const CDialogTemplate& Template()
{
    // kRegistration asks for the template during static initialisation, so both it and the columns
    // are function statics, built on first use whatever the order of the globals.
    static const CDialogTemplate t = [] {
        CDialogTemplate d{CLegSelectDlg::IDD,
                          "Leg Select",
                          DlgCaption | DlgSysMenu | DlgModalFrame,
                          "MS Sans Serif",
                          8,
                          8 + 6 * kColumnW + 4,
                          kTop + 5 * kRowH + 26,
                          {}};
        for (std::size_t c = 0; c < Columns().size(); ++c) {
            const SColumn& col = Columns()[c];
            const int left = 8 + static_cast<int>(c) * kColumnW;
            // Column 1 starts at 8 + 76 = 84, and its buttons at 84 + (76 - 8 - 50) / 2 = 93.
            const int x = left + (kColumnW - 8 - kButtonW) / 2;  // buttons centred in their column
            // For the three hold types the height is 18 + 3 * 34 - 2 = 118, so the frame runs from
            // 4 to 122 and clears the last button, which ends at 116.
            if (col.group)
                d.controls.push_back({ControlKind::GroupBox, col.group, col.title, left - 3, 4, kColumnW - 1,
                                      kTop + static_cast<int>(col.types.size()) * kRowH - 2});
            for (std::size_t r = 0; r < col.types.size(); ++r) {
                const SLegTypeInfo& info = LegTypeInfo(col.types[r]);
                const int y = kTop + static_cast<int>(r) * kRowH;
                d.controls.push_back({ControlKind::PushButton, info.buttonId, "", x, y, kButtonW, kButtonH});
                // The label stays hidden: it would reach 38 below the button's top, past the next
                // row at 34. Its text is shown as the button's tooltip instead.
                d.controls.push_back({ControlKind::LText, info.labelId, info.labelText, x, y + kButtonH,
                                      kButtonW, 8, CtlHidden});
            }
        }
        d.controls.push_back({ControlKind::PushButton, IDCANCEL, "Cancel", 8 + 6 * kColumnW - 54,
                              kTop + 5 * kRowH + 6, 50, 14});
        return d;
    }();
    return t;
}
const CDialogTemplateRegistration kRegistration(Template());
}  // namespace

CLegSelectDlg::CLegSelectDlg(const CVkrDatabaseKey& airportKey, const CPilotSSALegObject& leg,
                             const CPilotSSALegObject* previous, const CPilotSSALegObject* next,
                             IProcEditDoc* doc, const std::string& fromFixText, QWidget* parent)
    : CProcDialog(IDD, parent),
      m_pPrevious(previous),
      m_pNext(next),
      m_pDoc(doc),
      m_fromFixText(fromFixText),
      m_airportKey(airportKey)
{
    m_leg.Assign(leg);
}

bool CLegSelectDlg::OnInitDialog()
{
    for (int code = 0; code < kLegTypeCount; ++code) {
        const SLegTypeInfo& info = LegTypeInfo(code);
        auto* button = GetDlgItemAs<QPushButton>(info.buttonId);
        // Buttons exist just for the types in Columns(), so a code without one is passed over.
        if (!button)
            continue;
        const QPixmap picture = LegPicture(code, button->size() - QSize(6, 6));
        QIcon icon;
        icon.addPixmap(picture, QIcon::Normal);
        icon.addPixmap(DisabledImage(picture), QIcon::Disabled);
        button->setIcon(icon);
        button->setIconSize(picture.size());
        button->setToolTip(FromUtf8(info.labelText));
        const bool offered = m_offered[static_cast<std::size_t>(code)] != 0;
        EnableItem(info.buttonId, offered);
        EnableItem(info.labelId, offered);
    }
    for (const SColumn& col : Columns()) {
        if (!col.group)
            continue;
        // A group title is grayed when none of its types is offered.
        bool any = false;
        for (int type : col.types)
            any = any || m_offered[static_cast<std::size_t>(type)] != 0;
        EnableItem(col.group, any);
    }
    return CProcDialog::OnInitDialog();
}

bool CLegSelectDlg::OnCommand(int id, int code)
{
    const int type = code == BN_CLICKED ? LegTypeForButton(id) : -1;
    // The sign is tested first, so -1 never indexes the table.
    if (type < 0 || !m_offered[static_cast<std::size_t>(type)])
        return CProcDialog::OnCommand(id, code);
    // The defaults go into m_leg itself, so after a cancelled input the next press starts from the
    // leg that input handed back, not from the constructor's leg.
    ApplyLegTypeDefaults(m_leg, type);
    CLegInputDlg input(static_cast<unsigned>(LegTemplateForType(type)), m_airportKey, m_leg, m_pPrevious,
                       m_pNext, m_pDoc, m_fromFixText, this);
    input.m_nApproachFixMode = m_nApproachFix == 1 ? 1 : 0;
    const int result = RunModal(input);
    // Collected whatever the result, so the caller also learns of records created during an input
    // that was then cancelled.
    for (int i = 0; i < input.GetCreatedKeys().GetSize(); ++i)
        m_createdKeys.Add(*input.GetCreatedKeys().GetAt(i));
    input.CopyLegTo(m_leg);
    if (result == IDOK)
        EndDialog(IDOK);
    return true;
}

/*
 * Finds the records a point can refer to and decides whether an identifier may be used for a
 * point. Both look-ups end in TakeRecord, which turns a database key into the position,
 * description, type and variation a dialog needs. SearchReference goes by identifier alone and
 * lets ChooseResult settle several matches, while LookupReference also needs the position and asks
 * nothing. ChooseResult is a function pointer that starts out as RunChoice, the modal list defined
 * here.
 */
#include "ui/points/PointForms.h"

#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <algorithm>
#include <cstdio>

#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "platform/core/AppState.h"
#include "platform/qt/QtText.h"

namespace {
// A list of results to choose one from, with the chosen entry's details
// under it (the list-choice dialog of the pages).
const CDialogTemplate kChoiceTemplate{
    0,
    "",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    186,
    150,
    {
        {ControlKind::LText, 1048, "", 7, 7, 172, 90},
        {ControlKind::LText, 1062, "", 7, 101, 172, 24, CtlNoPrefix | CtlSunken},
        {ControlKind::DefPushButton, IDOK, "OK", 36, 129, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 100, 129, 50, 14},
    },
};

// Modal list of results. The names and details run in parallel: selecting row i shows details[i]
// in the box below. After IDOK m_nSelection is the chosen row.
class CResultChoiceDlg : public CDialog {
public:
    CResultChoiceDlg(QWidget* parent, const CStringArray& names, const CStringArray& details,
                     const std::string& title)
        : CDialog(kChoiceTemplate, parent), m_names(names), m_details(details), m_title(title)
    {
    }
    int m_nSelection = -1;

protected:
    bool OnInitDialog() override
    {
        setWindowTitle(FromUtf8(m_title));
        auto* list = new QListWidget();
        if (SubclassDlgItem(1048, list)) {
            for (const std::string& n : m_names)
                list->addItem(FromUtf8(n));
            // Connected before the first row is made current, so that this selection already fills
            // the description box. A row of -1, or one without details, empties the box.
            connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
                SetDlgItemText(1062, row >= 0 && row < static_cast<int>(m_details.size()) ? m_details[row]
                                                                                          : std::string());
            });
            connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OnOK(); });
            // FitTexts measures through m_list and reads the rows from it, so the member is set
            // and the rows are added before the call.
            m_list = list;
            FitTexts();
            if (!m_names.empty())
                list->setCurrentRow(0);
        }
        return true;
    }
    void OnOK() override
    {
        // OK without a current row ends the dialog as a Cancel, so IDOK implies a row of 0 or
        // more.
        m_nSelection = m_list ? m_list->currentRow() : -1;
        EndDialog(m_nSelection >= 0 ? IDOK : IDCANCEL);
    }

private:
    // Widens the list and the description box until every row and every
    // description shows whole, and moves the buttons below them.
    void FitTexts()
    {
        QWidget* info = GetDlgItem(1062);
        if (!m_list || !info)
            return;
        const QFontMetrics rows(m_list->font());
        int rowWidth = 0;
        for (int i = 0; i < m_list->count(); ++i)
            rowWidth = std::max(rowWidth, rows.horizontalAdvance(m_list->item(i)->text()));
        // The frame on both sides and a scroll bar are added to the widest text, so that neither
        // covers the end of a row.
        rowWidth += 2 * m_list->frameWidth() + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
        const QFontMetrics texts(info->font());
        QSize described;
        // The rectangle is far larger than the descriptions, so that they are measured unwrapped
        // and only their own line breaks start a new line. The result is the greatest width and
        // the greatest height, which may come from different entries.
        for (const std::string& d : m_details)
            described = described.expandedTo(
                texts.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, FromUtf8(d)).size());
        const auto* label = qobject_cast<QLabel*>(info);
        const QSize frame = label ? info->size() - label->contentsRect().size() : QSize();
        described += frame + QSize(4, 2);
        // List and box grow by the same amount, the larger of the two needs. A list 200 wide that
        // needs 260 and a box 200 wide that needs 230 both grow by 60. The 0 keeps the dialog from
        // shrinking.
        const int wider = std::max({0, rowWidth - m_list->width(), described.width() - info->width()});
        const int taller = std::max(0, described.height() - info->height());
        if (wider == 0 && taller == 0)
            return;
        m_list->resize(m_list->width() + wider, m_list->height());
        info->resize(info->width() + wider, info->height() + taller);
        // Half the added width keeps the pair of buttons centred, and the full added height keeps
        // them below the box.
        for (const int id : {IDOK, IDCANCEL})
            if (QWidget* button = GetDlgItem(id))
                button->move(button->x() + wider / 2, button->y() + taller);
        setFixedSize(width() + wider, height() + taller);
    }

    CStringArray m_names;
    CStringArray m_details;
    std::string m_title;
    QListWidget* m_list = nullptr;
};

int RunChoice(QWidget* parent, const CStringArray& names, const CStringArray& details,
              const std::string& title)
{
    CResultChoiceDlg dlg(parent, names, details, title);
    // Cancel is turned into -1 here, as SearchReference expects of whatever ChooseResult points
    // to.
    return dlg.DoModal() == IDOK ? dlg.m_nSelection : -1;
}

// What a reference gives the dialog: position, description, the type code
// of its database and the model's variation.
bool TakeRecord(const CUserDBSet* set, const CVkrDatabaseKey& key, CDbLatLon& lat, CDbLatLon& lon,
                double& magVar, bool& magVarKnown, std::string& info, std::uint16_t& type)
{
    // Without a record the function returns before it writes an output, so the caller's values
    // stay as they were.
    const CBaseDBRec* rec = set->GetRecord(key);
    if (!rec)
        return false;
    info = rec->GetInfo(key);
    type = set->GetKeyType(key);
    // A key that gives type 0 takes the type of the database that owns the record instead.
    if (type == 0 && rec->GetOwner())
        type = rec->GetOwner()->GetDBType();
    rec->GetDbLat(lat);
    rec->GetDbLon(lon);
    magVarKnown = rec->GetMagVar(magVar);
    return true;
}
}  // namespace

int (*PointForms::ChooseResult)(QWidget*, const CStringArray&, const CStringArray&,
                                const std::string&) = RunChoice;

bool PointForms::SearchReference(QWidget* parent, const CUserDBSet* set, std::uint32_t mask,
                                 const std::string& ident, CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                                 bool& magVarKnown, std::string& info, std::uint16_t& type)
{
    if (!set)
        return false;
    CStringArray names;
    CKeyList keys;
    // Fills both lists in step: names[i] is the text for keys[i], so an index chosen among the
    // names also picks the key.
    set->ListMatchingKeys(ident, mask, names, keys);
    if (keys.GetSize() == 0)
        return false;
    // A single match is taken without asking.
    int chosen = 0;
    if (keys.GetSize() > 1) {
        CStringArray details;
        for (int i = 0; i < keys.GetSize(); ++i) {
            // A key without a record still adds an empty text, because skipping it would shift the
            // later details against their keys.
            const CBaseDBRec* rec = set->GetRecord(*keys.GetAt(i));
            details.push_back(rec ? rec->GetInfo(*keys.GetAt(i)) : std::string());
        }
        char title[32];
        std::snprintf(title, sizeof title, "Results %3d found", static_cast<int>(names.size()));
        chosen = ChooseResult(parent, names, details, title);
        // Cancel gives -1. The range is checked too, since ChooseResult can be replaced and its
        // index goes straight into the key list.
        if (chosen < 0 || chosen >= keys.GetSize())
            return false;
    }
    return TakeRecord(set, *keys.GetAt(chosen), lat, lon, magVar, magVarKnown, info, type);
}

bool PointForms::LookupReference(const CUserDBSet* set, std::uint32_t mask, const std::string& ident,
                                 CDbLatLon& lat, CDbLatLon& lon, double& magVar, bool& magVarKnown,
                                 std::string& info, std::uint16_t& type)
{
    if (!set)
        return false;
    CVkrDatabaseKey key;
    // Here lat and lon are inputs that tell apart records with the same identifier. TakeRecord
    // later overwrites them with the position of the record found.
    if (const CDatabaseSet* nav = GetAppState().GetNavDatabaseSet())
        key = nav->FindKey(ident, lat, lon, mask, 0);
    // The set is asked when no navigation database is loaded and also when the loaded one has no
    // match.
    if (key.IsNull(0))
        key = set->FindKey(ident, lat, lon, mask, 0);
    if (key.IsNull(0))
        return false;
    return TakeRecord(set, key, lat, lon, magVar, magVarKnown, info, type);
}

bool PointForms::IsIdentifierFree(const CUserDBSet* set, const std::string& ident,
                                  const std::string& ownIdent)
{
    // An edited point may keep its name, so the set's own rules, which could find the point
    // itself, are passed over. The comparison is exact, so a change of case counts as a new
    // identifier.
    if (set && !ownIdent.empty() && ident == ownIdent) {
        CStringArray texts;
        CKeyList keys;
        // Without a navigation set the list stays empty and the own identifier is free.
        if (const CDatabaseSet* nav = NavSetOf(set))
            nav->ListMatchingKeys(ident, 0x81F, texts, keys);
        return keys.GetSize() == 0;
    }
    // Pilot and company sets have different rules, so the set's real type decides. A null set
    // fails both casts and ends at false, which reports the identifier as taken.
    if (const auto* pilot = dynamic_cast<const CPilotDBSet*>(set))
        return pilot->IsIdentifierFree(ident);
    if (const auto* company = dynamic_cast<const CCompanyDBSet*>(set))
        return company->IsIdentifierFree(ident);
    return false;
}

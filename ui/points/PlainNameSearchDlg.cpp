/*
 * Finds navigation records by plain name and lets the user pick one. Search fills the list
 * together with parallel arrays of names, keys and descriptions, so a list row is also the index
 * into each array. Moving through the list shows the matching description, and Choose stores the
 * row and closes the dialog. The caller then gets the key from GetSelectedKey. Enter either
 * searches or chooses, depending on the focus and on whether the text has changed since the last
 * search.
 */
#include "ui/points/PlainNameSearchDlg.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "foundation/ErrLog.h"
#include "platform/core/AppState.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"
#include "ui/controls/DialogMessage.h"
#include "ui/controls/SearchStringEdit.h"

namespace {
constexpr const char* kSrc = "PLNAMDLG";

// The search text and the list are placeholders here: OnInitDialog puts its own edit and list
// widgets in their place.
const CDialogTemplate kTemplate{
    CPlainNameSearchDlg::IDD,
    "Plain Name Search",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    197,
    238,
    {
        {ControlKind::LText, -1, "Search For Name:", 7, 7, 80, 8},
        {ControlKind::Edit, CPlainNameSearchDlg::IDC_SEARCH_TEXT, "", 7, 18, 130, 12},
        {ControlKind::DefPushButton, CPlainNameSearchDlg::IDC_SEARCH, "Search", 143, 17, 47, 14},
        {ControlKind::LText, CPlainNameSearchDlg::IDC_COUNT, "Found:", 7, 36, 120, 8, CtlNoPrefix},
        {ControlKind::LText, CPlainNameSearchDlg::IDC_LIST, "", 7, 47, 183, 112},
        // Room for a navaid's six lines.
        {ControlKind::LText, CPlainNameSearchDlg::IDC_DESCRIPTION, "", 7, 163, 183, 48,
         CtlNoPrefix | CtlSunken},
        {ControlKind::PushButton, CPlainNameSearchDlg::IDC_OK, "OK", 36, 217, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 92, 217, 50, 14},
        {ControlKind::PushButton, CPlainNameSearchDlg::IDC_HELP, "&Help", 148, 217, 42, 14, CtlHidden},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);
}  // namespace

CPlainNameSearchDlg::CPlainNameSearchDlg(QWidget* parent) : CDialog(IDD, parent) {}

CPlainNameSearchDlg::~CPlainNameSearchDlg() = default;

// Returns a default key after Cancel, or when OK was pressed with no row selected, so an IDOK
// result alone does not prove a choice.
CVkrDatabaseKey CPlainNameSearchDlg::GetSelectedKey() const
{
    if (m_nSelection < 0 || m_nSelection >= m_keys.GetSize())
        return CVkrDatabaseKey();
    return *m_keys.GetAt(m_nSelection);
}

bool CPlainNameSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    auto* edit = new CSearchStringEdit();
    if (SubclassDlgItem(IDC_SEARCH_TEXT, edit)) {
        m_pSearchEdit = edit;
        m_pSearchEdit->SetCtrlId(IDC_SEARCH_TEXT);
        m_pSearchEdit->SetKeyHandler([this](int vk) { OnSearchKey(vk); });
        // While the search field has the focus Search is the default button; when it loses the
        // focus, OK takes over.
        connect(m_pSearchEdit, &CSearchStringEdit::FocusChanged, this,
                [this](bool in) { SetSearchDefault(in); });
        // Typed upper case, as the plain names are.
        connect(m_pSearchEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
            // setText moves the cursor to the end, so its position is saved and put back to allow
            // typing in the middle. setText does not emit textEdited, so this does not call
            // itself.
            const int pos = m_pSearchEdit->cursorPosition();
            m_pSearchEdit->setText(text.toUpper());
            m_pSearchEdit->setCursorPosition(pos);
        });
    } else {
        MDN_LOG(kSrc, "Control iD or parent window class is invalid! - Search Edit box", 1);
    }
    auto* list = new QListWidget();
    if (SubclassDlgItem(IDC_LIST, list)) {
        m_pList = list;
        m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
        connect(m_pList, &QListWidget::currentRowChanged, this, [this](int) { OnSelChange(); });
        connect(m_pList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { Choose(); });
    }
    SetSearchDefault(true);
    if (m_pSearchEdit)
        SetKeyboardFocus(m_pSearchEdit);
    return true;
}

// Keeps exactly one of the two buttons as default; OnCommand reads Search's flag to decide what
// Enter does.
void CPlainNameSearchDlg::SetSearchDefault(bool searchIsDefault)
{
    if (auto* search = GetDlgItemAs<QPushButton>(IDC_SEARCH))
        search->setDefault(searchIsDefault);
    if (auto* ok = GetDlgItemAs<QPushButton>(IDC_OK))
        ok->setDefault(!searchIsDefault);
}

void CPlainNameSearchDlg::Search()
{
    const std::string text = GetDlgItemText(IDC_SEARCH_TEXT);
    // Stored even for text too short to search, so a second Enter on the same text goes on to
    // choose the selected row.
    m_strLastSearch = text;
    // Shorter text, such as "AB", leaves the earlier results in place.
    if (text.size() < 3)
        return;
    CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
    if (!nav) {
        MdnMessageBox(kNoNavDatabaseText, MB_OK | MB_ICONWARNING);
        return;
    }
    // Set after the early returns, so each path that shows the wait cursor also reaches the
    // restore at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_pSearchEdit)
        m_pSearchEdit->selectAll();
    // The arrays are emptied before the list, because clearing the list can call OnSelChange,
    // which then finds no description and blanks the text.
    m_names.clear();
    m_descriptions.clear();
    m_keys.RemoveAll();
    if (m_pList)
        m_pList->clear();
    CStringArray names;
    CKeyList keys;
    nav->ListMatchingKeys(text, static_cast<std::uint32_t>(m_nKindMask), names, keys);
    // Takes the shorter length so that both lists can be indexed by the same number.
    const std::size_t n = std::min<std::size_t>(names.size(), static_cast<std::size_t>(keys.GetSize()));
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indexes rather than names, so each name stays paired with its key. Names B, A, A give
    // the order 1, 2, 0; equal names keep the order the database returned.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    for (std::size_t i : order) {
        const CVkrDatabaseKey key = *keys.GetAt(static_cast<int>(i));
        const CBaseDBRec* rec = nav->GetRecord(key);
        // A key without a record still gets a row, with empty ident and description, so rows and
        // arrays stay in step.
        std::string id = rec ? rec->GetID() : std::string();
        m_names.push_back(names[i]);
        m_keys.Add(key);
        m_descriptions.push_back(rec ? rec->GetInfo(key) : std::string());
        if (m_pList)
            m_pList->addItem(FromUtf8(id + " \t" + names[i]));
    }
    char count[32];
    // The number is right-aligned in nine places: 12 gives seven blanks, then "12 Found".
    std::snprintf(count, sizeof count, "%9d ", static_cast<int>(m_names.size()));
    SetDlgItemText(IDC_COUNT, std::string(count) + "Found");
    QApplication::restoreOverrideCursor();
}

void CPlainNameSearchDlg::OnSelChange()
{
    const int row = m_pList ? m_pList->currentRow() : -1;
    SetDlgItemText(IDC_DESCRIPTION, row >= 0 && row < static_cast<int>(m_descriptions.size())
                                        ? m_descriptions[row]
                                        : std::string());
}

// Moves by the given number of rows and stops at the ends. From row 3 of 5, a step of 7 gives 10,
// which becomes 4. With no selection, 1 goes to row 0, 7 to row 6, and a negative step to row 0.
void CPlainNameSearchDlg::MoveSelection(int rows)
{
    if (!m_pList || m_pList->count() == 0)
        return;
    const int current = m_pList->currentRow();
    int target = 0;
    if (current < 0)
        target = rows > 0 ? rows - 1 : 0;
    else
        target = current + rows;
    target = std::clamp(target, 0, m_pList->count() - 1);
    m_pList->setCurrentRow(target);
    OnSelChange();
}

void CPlainNameSearchDlg::OnSearchKey(int virtualKey)
{
    switch (virtualKey) {
        case VK_RETURN:
        case VK_PAUSE:
            // Changed text starts a new search; unchanged text accepts the selected row, so Enter
            // can search first and choose next.
            if (GetDlgItemText(IDC_SEARCH_TEXT) != m_strLastSearch)
                Search();
            else if (m_pList && m_pList->currentRow() >= 0)
                Choose();
            break;
        case VK_UP:
            MoveSelection(-1);
            break;
        case VK_PRIOR:
            MoveSelection(-7);
            break;
        case VK_DOWN:
            MoveSelection(1);
            break;
        case VK_NEXT:
            MoveSelection(7);
            break;
        default:
            break;
    }
}

void CPlainNameSearchDlg::Choose()
{
    m_nSelection = m_pList ? m_pList->currentRow() : -1;
    EndDialog(IDOK);
}

void CPlainNameSearchDlg::OnCancel()
{
    // Forgets an earlier choice so that GetSelectedKey returns a default key.
    m_nSelection = -1;
    EndDialog(IDCANCEL);
}

bool CPlainNameSearchDlg::OnCommand(int id, int code)
{
    if (code == BN_CLICKED) {
        if (id == IDC_SEARCH) {
            Search();
            return true;
        }
        if (id == IDC_OK) {
            Choose();
            return true;
        }
        if (id == IDC_HELP)
            return true;
        if (id == IDOK) {
            // Enter on the dialog: the default button's job.
            if (auto* search = GetDlgItemAs<QPushButton>(IDC_SEARCH); search && search->isDefault())
                Search();
            else
                Choose();
            return true;
        }
    }
    return CDialog::OnCommand(id, code);
}

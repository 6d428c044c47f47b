/*
 * Shows the facts of a navigation database in a read-only dialog. OnInitDialog picks the set,
 * FillFrom turns it into display strings held in the members, and these are then written to the
 * controls. Nothing flows back from the controls, so a changed set shows only when the dialog is
 * initialised again.
 */
#include "ui/JepNavData.h"

#include <cstdio>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "foundation/ErrLog.h"
#include "platform/core/AppState.h"
#include "platform/qt/KeyboardFocus.h"

namespace {
constexpr const char* kSrc = "JEPNAVDL";

// Static texts that show data keep an '&' as it is.
const CDialogTemplate kJepNavDataTemplate{
    CJepNavData::IDD,
    "Navigation Data",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    236,
    94,
    {
        {ControlKind::DefPushButton, IDOK, "OK", 182, 77, 50, 14},
        {ControlKind::GroupBox, -1, "Expiration Date:", 5, 0, 121, 25},
        {ControlKind::LText, CJepNavData::IDC_EXPIRATION, "Expiration", 11, 11, 107, 10, CtlNoPrefix},
        {ControlKind::GroupBox, -1, "Cycle:", 129, 0, 62, 25},
        {ControlKind::LText, CJepNavData::IDC_CYCLE, "0000", 136, 11, 48, 10, CtlNoPrefix},
        {ControlKind::GroupBox, -1, "Rev:", 194, 0, 38, 25},
        {ControlKind::CText, CJepNavData::IDC_REVISION, "A", 200, 11, 25, 10, CtlNoPrefix},
        {ControlKind::GroupBox, -1, "Region Name:", 5, 25, 103, 40},
        {ControlKind::LText, CJepNavData::IDC_REGION1, "Region 1", 10, 36, 92, 10, CtlNoPrefix},
        {ControlKind::LText, CJepNavData::IDC_REGION2, "Region 2", 10, 49, 92, 10, CtlNoPrefix},
        {ControlKind::GroupBox, -1, "Areas Covered:", 112, 25, 120, 40},
        {ControlKind::LText, CJepNavData::IDC_AREAS, "Areas Covered\nAAA", 116, 38, 112, 21, CtlNoPrefix},
        {ControlKind::GroupBox, -1, "Special Text:", 5, 66, 86, 25},
        {ControlKind::LText, CJepNavData::IDC_SPECIAL, "Special", 9, 77, 78, 10, CtlNoPrefix},
        {ControlKind::LText, CJepNavData::IDC_BLANK, "", 96, 74, 83, 16, CtlNoPrefix},
    },
};
const CDialogTemplateRegistration kRegistration(kJepNavDataTemplate);

struct GroupTexts {
    const char* generation;
    const char* software;
};
// Indexed by the set's system type, so the order of the rows matters. FillFrom admits 0 to 3; a
// row added here needs that check widened as well.
constexpr GroupTexts kGroupTexts[] = {
    {" Tier A FMS", " FMS QDL 211/311-213/313"},
    {" Tier A+ FMS", " FMS QDL 214/314"},
    {" Tier B FMS", " FMS QDL 411/511"},
    {" Tier C FMS", " FMS QDL 412/512-611/711"},
};

// A region name is shown only when it is more than blanks: it must compare
// greater than a run of 74 blanks.
std::string ShownRegion(const std::string& name)
{
    // The comparison goes byte by byte: " EUROPE" differs at its second character, where E is
    // above a blank, and is kept. An empty name or up to 74 blanks gives an empty string.
    return name.compare(std::string(74, ' ')) > 0 ? name : std::string();
}
}  // namespace

CJepNavData::CJepNavData(QWidget* parent, const CJeppesenDBSet* set) : CDialog(IDD, parent), m_pSet(set) {}

CJepNavData::~CJepNavData() = default;

bool CJepNavData::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowTitle(QStringLiteral("Navigation Data"));

    const CJeppesenDBSet* set = m_pSet;
    // A set given to the constructor wins. Otherwise the application's set is used, and the cast
    // yields null when there is none or it is of another type; FillFrom is then skipped and the
    // strings keep what they held.
    if (!set)
        set = dynamic_cast<const CJeppesenDBSet*>(GetAppState().GetNavDatabaseSet());
    MDN_ASSERT(kSrc, set != nullptr);
    if (set)
        FillFrom(*set);

    // Written even when empty, since the template's sample texts, such as "Region 1" or "0000",
    // would otherwise stay visible.
    SetDlgItemText(IDC_EXPIRATION, m_strExpiration);
    SetDlgItemText(IDC_REGION1, m_strRegion1);
    SetDlgItemText(IDC_REGION2, m_strRegion2);
    SetDlgItemText(IDC_REVISION, m_strRevision);
    SetDlgItemText(IDC_SPECIAL, m_strSpecial);
    SetDlgItemText(IDC_CYCLE, m_strCycle);
    SetDlgItemText(IDC_AREAS, m_strAreas);
    SetDlgItemText(IDC_BLANK, m_strBlank);
    if (QWidget* ok = GetDlgItem(IDOK))
        SetKeyboardFocus(ok);
    return true;
}

void CJepNavData::FillFrom(const CJeppesenDBSet& set)
{
    m_strExpiration = set.GetExpirationDate().FormatEnglish("%A, %B %d, %Y.");

    const int group = set.GetSystemType();
    // Guards the table index. An unknown type still gets a generation text, and
    // m_strSoftwareVersion is left as it was.
    if (group >= 0 && group <= 3) {
        m_strGeneration = kGroupTexts[group].generation;
        m_strSoftwareVersion = kGroupTexts[group].software;
    } else {
        m_strGeneration = " Unknown";
        MDN_LOG(kSrc, "Initialize database set is failed!", 1);
    }

    m_strRegion1 = ShownRegion(set.GetRegionName1());
    m_strRegion2 = ShownRegion(set.GetRegionName2());

    // Just large enough for any 32-bit int: the longest, -2147483648, takes 11 characters, the
    // brackets and blanks 4, the terminator 1. Cycle 7 on type 0 makes " Tier A FMS [7] ".
    char cycle[16];
    std::snprintf(cycle, sizeof cycle, " [%d] ", static_cast<int>(set.GetCycle()));
    m_strGeneration += cycle;

    m_strRevision = set.GetRevision();
    m_strSpecial = set.GetSpecialText();

    // Cleared first because the loop appends. Bits 0 to 10 each add a name and a blank: a mask of
    // 5 lists areas 0 and 2, and higher bits are ignored.
    m_strAreas.clear();
    const std::uint32_t areas = set.GetAreasMask();
    for (int bit = 0; bit <= 10; ++bit)
        if (areas & (1u << bit))
            m_strAreas += CJeppesenDBSet::GetAreaName(bit) + " ";

    m_strCycle = set.GetHeaderFileTitle();
}

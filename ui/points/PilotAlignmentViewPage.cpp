/*
 * Supplies the alignment point versions of the point page hooks and switches printing off. Records
 * pass to and from the dialog through the shared point form helpers. The print overrides do
 * nothing, so the base page's print code is not run for this page.
 */
#include "ui/points/PilotAlignmentViewPage.h"

#include <QFont>

#include "DATABASE/COMMON/UserPointRec.h"
#include "foundation/GenStr.h"
#include "ui/points/PointForms.h"
#include "ui/points/PointResult.h"

CPilotAlignmentViewPage::CPilotAlignmentViewPage() : CPointViewPage(EPointKind::alignment)
{
    m_bPrintSupport = false;
}

CPilotAlignmentViewPage::~CPilotAlignmentViewPage() = default;

bool CPilotAlignmentViewPage::OnInitDialog()
{
    // The base goes first because the loop below reaches just the children that exist by then.
    const bool result = CPointViewPage::OnInitDialog();
    // The page's controls in the dialog font at normal weight.
    QFont normal = font();
    normal.setWeight(QFont::Normal);
    // Direct children are enough, since Qt passes a widget's font on to its own children.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setFont(normal);
    return result;
}

bool CPilotAlignmentViewPage::OnPreparePrinting(CPrintInfo*)
{
    // False refuses the print job before it starts, which agrees with m_bPrintSupport being false.
    return false;
}

void CPilotAlignmentViewPage::OnBeginPrinting(QPainter*, CPrintInfo*) {}

void CPilotAlignmentViewPage::OnEndPrinting(QPainter*, CPrintInfo*) {}

void CPilotAlignmentViewPage::OnPrint(QPainter*, CPrintInfo*) {}

std::string CPilotAlignmentViewPage::CountLine(int count) const
{
    const IPointDocument* doc = PointDocument();
    return FormatString("%d Alignments (%d Max):", count, doc ? doc->GetMaxPoints(Kind()) : 0);
}

std::unique_ptr<CWaypointDlg> CPilotAlignmentViewPage::MakeDialog(const CBaseDBRec* rec)
{
    auto dlg = std::make_unique<CPAlignmentDlg>(this);
    FillPointDialog(*dlg, dynamic_cast<const CUserPointRec*>(rec));
    const IPointDocument* doc = PointDocument();
    dlg->m_pSet = doc ? doc->GetPointSet() : nullptr;
    return dlg;
}

void CPilotAlignmentViewPage::ReadDialog(const CWaypointDlg& dlg, CBaseDBRec& rec)
{
    // A record that is not a user point is left as it was.
    if (auto* point = dynamic_cast<CUserPointRec*>(&rec))
        SetPointFromDialog(*point, dlg);
}

/*
 * Adds items to a list widget, confirming each add by the item count, and fills row backgrounds
 * through a static function that delegates of other lists call too.
 */
#include "ui/controls/ListBoxPlus.h"

#include <QPainter>
#include <QStyleOptionViewItem>

#include "foundation/ErrLog.h"
#include "platform/qt/QtText.h"

namespace {
constexpr const char* kSrc = "LBOXPL";
}

CListBoxPlus::CListBoxPlus(QWidget* parent) : QListWidget(parent) {}

CListBoxPlus::~CListBoxPlus() = default;

int CListBoxPlus::AddString(const std::string& text)
{
    const int before = count();
    addItem(FromUtf8(text));
    const bool added = count() == before + 1;
    MDN_ASSERT(kSrc, added);
    if (!added)
        return -1;
    // A sorted list puts the item in its place.
    const QList<QListWidgetItem*> found = findItems(FromUtf8(text), Qt::MatchExactly);
    // Matches come in row order, so in an unsorted list the last is the new one: adding "A" to
    // "A", "B" finds rows 0 and 2 and returns 2.
    return found.isEmpty() ? before : row(found.back());
}

void CListBoxPlus::DrawItemBackground(QPainter& painter, const QStyleOptionViewItem& option,
                                      bool showSelection)
{
    const QPalette& pal = option.palette;
    QColor text = pal.color(QPalette::WindowText);
    QColor back = pal.color(QPalette::Base);
    if (!(option.state & QStyle::State_Enabled)) {
        // Disabled is tested first, so a disabled row is not highlighted even when selected.
        text = pal.color(QPalette::Disabled, QPalette::Text);
    } else if (showSelection && (option.state & QStyle::State_Selected)) {
        text = pal.color(QPalette::HighlightedText);
        back = pal.color(QPalette::Highlight);
    }
    painter.fillRect(option.rect, back);
    painter.setPen(text);
}

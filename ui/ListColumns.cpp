/*
 * Grows a tree view's visible columns until header titles and cells fit; without a view or model
 * it does nothing.
 */
#include "ui/ListColumns.h"

#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

void FitColumnsToContent(QTreeView* view)
{
    if (!view || !view->model())
        return;
    QHeaderView* header = view->header();
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int title = header->isHidden() ? 0 : header->sectionSizeHint(c);
        // Through the base class: the tree's own override is not public.
        const int cells = static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c);
        // With width 80, title 60 and cells 95 the column gets 95.
        view->setColumnWidth(c, std::max({view->columnWidth(c), title, cells}));
    }
}

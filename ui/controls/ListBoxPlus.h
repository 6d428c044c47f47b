#pragma once

#include <QListWidget>
#include <string>

class QPainter;
class QStyleOptionViewItem;

// A list box whose add is checked, with the background painter its
// owner-drawn rows share.
class CListBoxPlus : public QListWidget {
    Q_OBJECT
public:
    explicit CListBoxPlus(QWidget* parent = nullptr);
    ~CListBoxPlus() override;

    // The new item's index; an add the list refuses is logged and gives -1.
    int AddString(const std::string& text);
    // Fills a row: grey text for a disabled item, highlight colours for a
    // selected one when showSelection, window colours otherwise; leaves the
    // painter's pen at the text colour.
    static void DrawItemBackground(QPainter& painter, const QStyleOptionViewItem& option, bool showSelection);
};

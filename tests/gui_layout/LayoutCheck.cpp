/*
 * Measures the controls of a window with font metrics and the widget style, and reports what does
 * not fit as message strings; an empty list means no fault was found. CheckLayout gathers the
 * window's shown direct children, passes each to CheckCaptionFits, then compares the children in
 * pairs for texts that run together and for overlaps. CheckCaptionFits chooses its measure by
 * widget class and hands labels to CheckTabGaps and tree views to CheckColumns, which append to
 * the same list. Sizes, fonts and texts are read as they stand, so a window has to be filled and
 * sized before it is checked.
 */
#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTreeView>

#include "platform/qt/DialogTemplate.h"

namespace {
// Room a push button needs around its caption, and a group box around its title.
constexpr int kButtonMargin = 6;
// Both margins count once per side: a caption 40 pixels wide needs 52 in a push button and 56 in a
// group box.
constexpr int kGroupTitleMargin = 8;

// The caption as shown: one '&' marks a mnemonic and is not drawn.
QString Shown(const QString& text)
{
    QString out;
    // On '&' with a character after it the index steps on and that character is taken as it is, so
    // "&Save" gives "Save" and "A&&B" gives "A&B". A lone '&' at the end is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        else if (text[i] == QLatin1Char('&'))
            continue;
        out.append(text[i]);
    }
    return out;
}

// Names a control in a fault as class, dialog id and text, such as QLabel 12 "Name"; the id is
// left out when the widget carries no such property.
std::string Name(const QWidget& w, const QString& text)
{
    const QVariant id = w.property("mdnDlgId");
    return std::string(w.metaObject()->className()) + (id.isValid() ? " " + std::to_string(id.toInt()) : "") +
           " \"" + text.toStdString() + "\"";
}

// Compares with the widget's outer size, so callers pass a need that already includes margins and
// frame.
std::string Need(const QWidget& w, const QString& text, int needW, int needH)
{
    return Name(w, text) + " needs " + std::to_string(needW) + "x" + std::to_string(needH) + ", has " +
           std::to_string(w.width()) + "x" + std::to_string(w.height());
}

// A control's caption, for the messages.
QString Caption(const QWidget& w)
{
    if (const auto* label = qobject_cast<const QLabel*>(&w))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(&w))
        return group->title();
    // Edits, lists and combo boxes have no caption here; their messages show the class, the id if
    // set, and empty quotes.
    return QString();
}

// Room a line edit keeps beside its text (Qt's fixed inner margin).
constexpr int kEditInnerMargin = 2;

// The room is passed in because the space for text in a column, edit field or combo box is smaller
// than the widget's own width.
std::string Short(const QWidget& w, const QString& text, int need, int room)
{
    return Name(w, text) + " needs " + std::to_string(need) + " wide, has " + std::to_string(room);
}

// The columns of a list: together they fit the list, and every header and
// every shown cell fits its column (a tree's first column also holds the
// item's indentation).
void CheckColumns(const QTreeView& view, std::vector<std::string>& faults)
{
    const QAbstractItemModel* model = view.model();
    const QHeaderView* header = view.header();
    if (!model || !header)
        return;
    const QStyle* style = view.style();
    // Follows the margin Qt's common style leaves on each side of an item's text: the focus frame
    // margin plus one pixel.
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics fm(view.font());
    const QFontMetrics hfm(header->font());
    // Every column in sight: none reached only through the scrollbar.
    const int across = header->length();
    // The viewport is what remains beside the frame and a vertical scrollbar, so a scrollbar in
    // sight reduces the room for the columns.
    if (across > view.viewport()->width())
        faults.push_back(Name(view, "columns") + " need " + std::to_string(across) + " wide, has " +
                         std::to_string(view.viewport()->width()));
    for (int c = 0; c < model->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int room = header->sectionSize(c);
        const QString title = model->headerData(c, Qt::Horizontal).toString().trimmed();
        // With the header hidden, titles are not drawn and cannot be cut; the cells below are
        // still measured.
        if (!header->isHidden() && !title.isEmpty()) {
            const int need = hfm.horizontalAdvance(title) + 2 * headerMargin;
            if (need > room)
                faults.push_back(Short(view, "column " + title, need, room));
        }
        // Rows depth first, children of expanded rows only.
        std::vector<std::pair<QModelIndex, int>> stack;
        // Rows are pushed last to first so that the stack yields them, and the faults, from the
        // top down. Where the root is decorated, top-level rows already stand one indentation step
        // in, hence depth 1.
        for (int r = model->rowCount() - 1; r >= 0; --r)
            stack.emplace_back(model->index(r, 0), view.rootIsDecorated() ? 1 : 0);
        while (!stack.empty()) {
            const auto [first, depth] = stack.back();
            stack.pop_back();
            // The stack holds column 0 indexes, since children are looked up under those; the cell
            // of the column being checked is reached as a sibling.
            const QModelIndex cell = first.siblingAtColumn(c);
            const QString text = cell.data().toString();
            int need = fm.horizontalAdvance(text) + 2 * textMargin;
            // An icon takes its width plus one more text margin; without an icon size set on the
            // view, the style's small icon size is used.
            if (!cell.data(Qt::DecorationRole).isNull())
                need += view.iconSize().isValid() ? view.iconSize().width() + textMargin
                                                  : style->pixelMetric(QStyle::PM_SmallIconSize) + textMargin;
            // Asks for the visual position, not the logical index, so the indentation is charged
            // to the column drawn first even after columns are moved. With an indentation of 20, a
            // child at depth 2 needs 40 pixels more.
            if (header->visualIndex(c) == 0)
                need += depth * view.indentation();
            if (!text.isEmpty() && need > room)
                faults.push_back(Short(view, text, need, room));
            // Children of collapsed rows are not drawn, so their texts are not held against the
            // column.
            if (view.isExpanded(first))
                for (int r = model->rowCount(first) - 1; r >= 0; --r)
                    stack.emplace_back(model->index(r, 0, first), depth + 1);
        }
    }
}

// Every tab of a label's text leaves at least a space's width before the
// next column (tabs are expanded to the text engine's tab stops).
void CheckTabGaps(const QLabel& label, std::vector<std::string>& faults)
{
    const QFontMetrics fm(label.font());
    // Lets the text engine expand the tabs, which horizontalAdvance does not do; the rectangle is
    // wide enough to keep it from limiting the text.
    const auto width = [&fm](const QString& s) {
        return fm.boundingRect(QRect(0, 0, 100000, 1000), Qt::TextExpandTabs, s).width();
    };
    const int space = fm.horizontalAdvance(QLatin1Char(' '));
    for (const QString& line : label.text().split(QLatin1Char('\n'))) {
        for (qsizetype tab = line.indexOf(QLatin1Char('\t')); tab > 0;
             tab = line.indexOf(QLatin1Char('\t'), tab + 1)) {
            const QString before = line.left(tab);
            QString shown = before;
            // Blanks typed before the tab are taken off the text, so they count as part of the
            // gap.
            while (shown.endsWith(QLatin1Char(' ')))
                shown.chop(1);
            // The X marks where the next column starts. If text, tab and X measure 88, the X 8 and
            // the text 20, the gap is 60.
            const int gap = width(before + QStringLiteral("\tX")) - width(QStringLiteral("X")) - width(shown);
            if (gap < space)
                faults.push_back(Name(label, line) + " runs together at a tab (gap " + std::to_string(gap) +
                                 ")");
        }
    }
}

bool Shows(const QWidget& w)
{
    // isHidden tells whether the control itself was hidden; isVisible would be false for every
    // child of a window not yet shown.
    return !w.isHidden();
}
}  // namespace

// Returns no fault for a control whose text is empty or whose class has no branch here. Check
// boxes, radio buttons and push buttons share a base class, so each is asked for by its own type.
std::vector<std::string> CheckCaptionFits(const QWidget& control)
{
    std::vector<std::string> faults;
    const QFontMetrics fm(control.font());
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        const QString text = label->text();
        if (text.isEmpty() || !label->pixmap().isNull())
            return faults;
        CheckTabGaps(*label, faults);
        const QRect room = label->contentsRect();
        const int flags = Qt::TextExpandTabs | (label->wordWrap() ? Qt::TextWordWrap : 0);
        // The width is the label's real room, so wrapping falls where the label would wrap; the
        // height is left open to learn how tall the text becomes.
        const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 100000), flags, text);
        int widest = need.width();
        // A word wider than the room is cut whatever the wrapping does.
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = std::max(widest, fm.horizontalAdvance(word));
        if (widest > room.width() || need.height() > room.height()) {
            // Said as the room the text needs unwrapped.
            const QRect oneLine = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, text);
            // The label's frame and margins are added back to the width: a text of 150 in a label
            // 100 wide with room for 96 is reported as needing 154.
            faults.push_back(
                Need(control, text, oneLine.width() + label->width() - room.width(), oneLine.height()));
        }
    } else if (const auto* box = qobject_cast<const QCheckBox*>(&control)) {
        // The size hint covers the indicator and its spacing as well as the text. Its height is
        // not used; the box has to be only as tall as the font.
        const QSize need = box->sizeHint();
        if (!box->text().isEmpty() && (need.width() > box->width() || fm.height() > box->height()))
            faults.push_back(Need(control, box->text(), need.width(), fm.height()));
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(&control)) {
        const QSize need = radio->sizeHint();
        if (!radio->text().isEmpty() && (need.width() > radio->width() || fm.height() > radio->height()))
            faults.push_back(Need(control, radio->text(), need.width(), fm.height()));
    } else if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        const QString text = Shown(button->text());
        const int needW = fm.horizontalAdvance(text) + 2 * kButtonMargin;
        const int needH = fm.height() + 2;
        if (!text.isEmpty() && (needW > button->width() || needH > button->height()))
            faults.push_back(Need(control, text, needW, needH));
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
        const QString text = edit->displayText();
        const QMargins m = edit->textMargins();
        const int frame =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        // A framed edit 100 wide with a frame of 2 and no text margins has 100 - 4 - 4 = 92 pixels
        // for its text.
        const int room = edit->width() - 2 * frame - 2 * kEditInnerMargin - m.left() - m.right();
        const int need = fm.horizontalAdvance(text);
        if (!text.isEmpty() && need > room)
            faults.push_back(Short(control, text, need, room));
    } else if (const auto* combo = qobject_cast<const QComboBox*>(&control)) {
        // The option is filled by hand because the combo box's own initStyleOption is protected.
        // The style then gives the field left beside the arrow.
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        opt.currentText = combo->currentText();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        // An editable combo box shows its text in a line edit, which keeps its inner margin on
        // both sides.
        const int need = fm.horizontalAdvance(opt.currentText) + (opt.editable ? 2 * kEditInnerMargin : 0);
        if (!opt.currentText.isEmpty() && need > field.width())
            faults.push_back(Short(control, opt.currentText, need, field.width()));
    } else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&control)) {
        QStyleOptionSpinBox opt;
        opt.initFrom(spin);
        opt.frame = spin->hasFrame();
        opt.buttonSymbols = spin->buttonSymbols();
        opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                          QStyle::SC_SpinBoxDown;
        const QRect field =
            spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, spin);
        // This text includes the prefix and suffix, which take room in the field too.
        const QString text = spin->text();
        const int need = fm.horizontalAdvance(text) + 2 * kEditInnerMargin;
        if (!text.isEmpty() && need > field.width())
            faults.push_back(Short(control, text, need, field.width()));
    } else if (const auto* tree = qobject_cast<const QTreeView*>(&control)) {
        CheckColumns(*tree, faults);
    } else if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
        const QString text = Shown(group->title());
        const int needW = fm.horizontalAdvance(text) + 2 * kGroupTitleMargin;
        if (!text.isEmpty() && needW > group->width())
            faults.push_back(Need(control, text, needW, fm.height()));
    }
    return faults;
}

namespace {
// Where a one-line static text's letters stand in its parent; empty for
// anything else.
QRect TextInk(const QWidget& control)
{
    const auto* label = qobject_cast<const QLabel*>(&control);
    if (!label || !label->pixmap().isNull() || label->text().isEmpty() ||
        label->text().contains(QLatin1Char('\n')) || label->textFormat() == Qt::RichText)
        return QRect();
    const QFontMetrics fm(label->font());
    const QSize size(fm.horizontalAdvance(label->text()), fm.height());
    // A wrapping text that needs more than one line is not one line.
    if (label->wordWrap() && size.width() > label->contentsRect().width())
        return QRect();
    // Turns leading and trailing alignment into left and right for the label's layout direction,
    // which alignedRect needs to place the text.
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    const QRect inside = QStyle::alignedRect(label->layoutDirection(), align, size, label->contentsRect());
    // Text beyond the label's contents is cut off and so leaves no ink there. Moving by the
    // label's position makes the rectangles of sibling labels comparable: right-aligned text 30
    // wide in a plain label 100 wide at x 10 starts at 80.
    return inside.intersected(label->contentsRect()).translated(label->pos());
}
}  // namespace

std::vector<std::string> CheckLayout(const QWidget& window)
{
    std::vector<std::string> faults;
    std::vector<const QWidget*> controls;
    // Parts inside a control, such as a combo box's edit field, are not direct children and are
    // judged through their control. Children that are windows of their own do not take up room in
    // this one.
    for (const QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (Shows(*w) && !w->isWindow())
            controls.push_back(w);
    const QRect client(QPoint(0, 0), window.size());
    for (const QWidget* w : controls) {
        for (std::string& f : CheckCaptionFits(*w))
            faults.push_back(std::move(f));
        if (!client.contains(w->geometry()))
            faults.push_back(Name(*w, Caption(*w)) + " lies outside the window");
    }
    // Two texts on one line read as one when less than a blank apart.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = 0; j < controls.size(); ++j) {
            const QRect a = TextInk(*controls[i]);
            const QRect b = TextInk(*controls[j]);
            // Both orders of a pair come by, and the one with the left text first is kept, so the
            // gap below is measured from a to b.
            if (i == j || a.isEmpty() || b.isEmpty() || a.left() > b.left())
                continue;
            if (a.bottom() < b.top() || b.bottom() < a.top())
                continue;
            const int blank = QFontMetrics(controls[i]->font()).horizontalAdvance(QLatin1Char(' '));
            // QRect's right() is the last pixel inside, hence the + 1: a text ending at 49 and one
            // starting at 52 are 2 pixels apart. Texts that intersect are left to the overlap
            // check below, which reports their labels.
            if (b.left() - (a.right() + 1) < blank && !a.intersects(b))
                faults.push_back(Name(*controls[i], Caption(*controls[i])) + " runs into " +
                                 Name(*controls[j], Caption(*controls[j])));
        }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const QRect a = controls[i]->geometry();
            const QRect b = controls[j]->geometry();
            if (!a.intersects(b))
                continue;
            const bool aGroup = qobject_cast<const QGroupBox*>(controls[i]) != nullptr;
            const bool bGroup = qobject_cast<const QGroupBox*>(controls[j]) != nullptr;
            // A group box is a sibling of the controls it frames, so lying wholly inside it is no
            // overlap; crossing its edge is.
            if ((aGroup && a.contains(b)) || (bGroup && b.contains(a)))
                continue;
            faults.push_back(Name(*controls[i], Caption(*controls[i])) + " overlaps " +
                             Name(*controls[j], Caption(*controls[j])));
        }
    return faults;
}

// Supplies the parameters of the template key tests. Each id becomes part of a test name, and
// GoogleTest requires those names to be unique, so no two templates may share an id.
std::vector<unsigned> AllTemplateIds()
{
    std::vector<unsigned> ids;
    for (const CDialogTemplate* t : AllDialogTemplates())
        ids.push_back(t->id);
    return ids;
}

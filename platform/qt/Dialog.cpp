/*
 * Turns a dialog template into a live Qt dialog and reports what the user does as numbered
 * commands. Build makes the controls and records them in m_controls, where the item methods look
 * them up by id. Connect routes widget signals to OnCommand; Qt's accept and reject take the same
 * way, so OnOK and OnCancel decide when EndDialog closes the dialog. DoModal and Create run Build
 * before OnInitDialog, so that is the first hook where the controls exist, and m_bEnded tells them
 * whether the dialog already ended there.
 */
#include "platform/qt/Dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTreeWidget>
#include <algorithm>

#include "platform/core/MessageBox.h"
#include "platform/qt/Images.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"

namespace {
// A static text as the window system shows it: "&&" is one '&', a single
// '&' marks a mnemonic and is not shown. A tab always leaves a gap: text
// ending just before a tab stop would otherwise run into the next column.
QString StaticText(const std::string& text, bool noPrefix)
{
    QString s = FromUtf8(text);
    s.replace(QLatin1Char('\t'), QStringLiteral(" \t"));
    if (noPrefix)
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Skipping the '&' lets the character after it through, whatever it is: "&Open" gives
        // "Open" and "R&&D" gives "R&D". A lone '&' at the end has nothing to mark and is dropped.
        if (s[i] == QLatin1Char('&') && i + 1 < s.size())
            ++i;
        else if (s[i] == QLatin1Char('&'))
            continue;
        out.append(s[i]);
    }
    return out;
}

bool IsStatic(ControlKind kind)
{
    return kind == ControlKind::LText || kind == ControlKind::CText || kind == ControlKind::RText;
}

// Enter in the edit field of an editable combo box: a name completed as it
// was typed is taken as shown and Enter goes on to the dialog; Qt's inline
// completion would otherwise keep that Enter for itself.
class CComboEnter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The box hands its keys to its edit field directly, past any filter there.
        auto* combo = qobject_cast<QComboBox*>(watched);
        QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(watched);
        // Inline completion leaves the completed part selected. Moving the cursor to the end
        // clears that selection, and the false returned below lets the key travel on as usual.
        if (edit && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && edit->hasSelectedText())
            edit->setCursorPosition(static_cast<int>(edit->text().size()));
        return false;
    }
};

// Holds a label's text as it was given, before StaticText takes out the '&' marks, so that
// GetDlgItemText can return it unchanged.
constexpr const char* kRawText = "mdnRawText";
constexpr const char* kDlgId = "mdnDlgId";
}  // namespace

CDialog::CDialog(unsigned templateId, QWidget* parent)
    : QDialog(parent), m_template(FindDialogTemplate(templateId))
{
}

// Only the address is kept, so the template must outlive the dialog.
CDialog::CDialog(const CDialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_template(&dialogTemplate)
{
}

CDialog::~CDialog() = default;

// Makes the window and its controls the first time and does nothing on later calls, so a dialog
// can be run again with the same widgets. Fails only when there is no template, as for an unknown
// template id.
bool CDialog::Build()
{
    if (m_bBuilt)
        return true;
    if (!m_template)
        return false;
    const CDialogTemplate& t = *m_template;
    const QFont font = CDialogUnits::TemplateFont(t.fontName, t.fontPoints);
    // Set before the controls are made, so they inherit it. The dialog units are measured from the
    // same font, which keeps the control sizes in step with their text.
    setFont(font);
    m_units = std::make_unique<CDialogUnits>(font);

    if (t.style & DlgChild) {
        // A page inside its parent: no frame, and the parent sizes it.
        setWindowFlags(Qt::Widget);
        resize(m_units->ToPixelsX(t.cx), m_units->ToPixelsY(t.cy));
    } else {
        // CustomizeWindowHint switches off Qt's default title bar hints, so the window gets just
        // the ones added below from the template's style.
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
        if (t.style & DlgCaption)
            flags |= Qt::WindowTitleHint;
        else
            flags |= Qt::FramelessWindowHint;
        if (t.style & DlgSysMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        setWindowFlags(flags);
        setFixedSize(m_units->ToPixelsX(t.cx), m_units->ToPixelsY(t.cy));
    }
    setWindowTitle(FromUtf8(t.caption ? t.caption : ""));
    if (t.style & DlgDisabled)
        setEnabled(false);

    for (const CControlTemplate& c : t.controls) {
        QWidget* w = MakeControl(c);
        w->setGeometry(m_units->ToPixels(c.x, c.y, c.cx, c.cy));
        if (c.kind == ControlKind::ComboBox)
            // A template's combo height is that of its dropped list.
            w->resize(w->width(), w->sizeHint().height());
        // The cast relies on MakeControl returning a QLabel for both of these kinds.
        if (c.kind == ControlKind::Bitmap || c.kind == ControlKind::Icon) {
            // A picture takes the size of its image.
            const QPixmap pm = static_cast<QLabel*>(w)->pixmap();
            if (!pm.isNull())
                w->resize(pm.size());
        }
        w->setProperty(kDlgId, c.id);
        if (c.style & CtlDisabled)
            w->setEnabled(false);
        if (c.style & CtlHidden)
            w->hide();
        // Kept in template order, which ApplyTabOrder follows later. The widgets belong to the
        // dialog as its Qt children; the list only points to them.
        m_controls.push_back({c.id, c.kind, c.style, w});
        // Connected last, so the texts and values given while the control was made do not reach
        // OnCommand.
        Connect(c.id, w);
    }
    // Group boxes are frames behind the controls they surround.
    for (const Control& c : m_controls)
        if (c.kind == ControlKind::GroupBox)
            c.widget->lower();
    m_bBuilt = true;
    return true;
}

// Makes the widget for one template entry as a child of the dialog; Build places it and sets its
// state. It must be called in template order, because m_radioGroup carries over from one radio
// button to the next.
QWidget* CDialog::MakeControl(const CControlTemplate& t)
{
    const std::string text = t.text ? t.text : "";
    switch (t.kind) {
        case ControlKind::LText:
        case ControlKind::CText:
        case ControlKind::RText: {
            auto* label = new QLabel(StaticText(text, (t.style & CtlNoPrefix) != 0), this);
            label->setProperty(kRawText, FromUtf8(text));
            label->setTextFormat(Qt::PlainText);  // data texts are never markup
            const Qt::Alignment h = t.kind == ControlKind::CText   ? Qt::AlignHCenter
                                    : t.kind == ControlKind::RText ? Qt::AlignRight
                                                                   : Qt::AlignLeft;
            label->setAlignment(h | Qt::AlignTop);
            label->setWordWrap(true);
            if (t.style & CtlSunken)
                label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            return label;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(FromUtf8(text), this);
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(FromUtf8(text), this);
            // The focus does not make a button the default: Enter presses
            // the focused button (keyPressEvent), elsewhere the template's
            // default, never one the focus passed over.
            button->setAutoDefault(false);
            // Makes Enter press this button when the focus is on a control that does not take
            // Enter itself; HasDefaultButton looks for the same kind in the template.
            button->setDefault(t.kind == ControlKind::DefPushButton);
            return button;
        }
        case ControlKind::Edit:
            if (t.style & CtlMultiline) {
                auto* edit = new QPlainTextEdit(FromUtf8(text), this);
                edit->setReadOnly((t.style & CtlReadOnly) != 0);
                return edit;
            } else {
                auto* edit = new QLineEdit(FromUtf8(text), this);
                edit->setReadOnly((t.style & CtlReadOnly) != 0);
                return edit;
            }
        case ControlKind::Progress: {
            auto* bar = new QProgressBar(this);
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(false);
            return bar;
        }
        case ControlKind::Bitmap:
        case ControlKind::Icon: {
            auto* picture = new QLabel(this);
            QPixmap pm = t.kind == ControlKind::Bitmap ? LoadBitmap(t.resource) : LoadIcon(t.resource);
            // Icons show at the standard 32 x 32.
            if (t.kind == ControlKind::Icon && !pm.isNull() && pm.size() != QSize(32, 32))
                pm = pm.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            if (!pm.isNull())
                picture->setPixmap(pm);
            return picture;
        }
        case ControlKind::CheckBox:
            return new QCheckBox(FromUtf8(text), this);
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(FromUtf8(text), this);
            // Radio buttons exclude each other within a group, from a
            // CtlGroup button (or the first) to the next one.
            if ((t.style & CtlGroup) || !m_radioGroup) {
                // With buttons A (CtlGroup), B, C (CtlGroup) and D, A and B share one group, and C
                // starts a second one that D joins. Other controls in between do not end a group.
                m_radioGroup = new QButtonGroup(this);
                m_radioGroup->setExclusive(true);
                TabStopOnChecked(m_radioGroup);
            }
            m_radioGroup->addButton(radio);
            return radio;
        }
        case ControlKind::ListBox: {
            auto* list = new QListWidget(this);
            list->setSelectionMode((t.style & CtlMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                              : QAbstractItemView::SingleSelection);
            list->setSortingEnabled((t.style & CtlSort) != 0);
            return list;
        }
        case ControlKind::ComboBox: {
            auto* combo = new QComboBox(this);
            combo->setEditable((t.style & CtlEditable) != 0);
            if (combo->isEditable()) {
                // Without this, Enter in the edit field would add the typed text to the list.
                combo->setInsertPolicy(QComboBox::NoInsert);
                // A box that is not editable has no line edit, so the filter is set up only here.
                // It is a child of the box and goes when the box does.
                auto* enter = new CComboEnter(combo);
                combo->installEventFilter(enter);
                combo->lineEdit()->installEventFilter(enter);
            }
            return combo;
        }
        case ControlKind::ListView: {
            auto* view = new QTreeWidget(this);
            view->setRootIsDecorated(false);
            // Qt then measures one row and uses its height for the rest, which keeps long lists
            // fast but requires rows of equal height.
            view->setUniformRowHeights(true);
            view->setAllColumnsShowFocus(true);
            view->header()->setStretchLastSection(false);
            return view;
        }
    }
    // A kind not handled above still gets an empty widget, so Build can use the result without
    // testing for null.
    return new QWidget(this);
}

// Turns the widget's signals into OnCommand calls with the control's id. The choice goes by the
// widget's class, not the template's kind, so it also serves a replacement from SubclassDlgItem; a
// class not listed here, such as a label, sends no commands.
void CDialog::Connect(int id, QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // clicked comes from the user or from click(), not from setChecked, so CheckDlgButton
        // causes no command.
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id, BN_CLICKED); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // textChanged also fires when the program sets a different text, so SetDlgItemText on an
        // edit field leads to OnCommand with EN_CHANGE. A handler that sets text itself must allow
        // for being entered again.
        connect(edit, &QLineEdit::textChanged, this, [this, id] { OnCommand(id, EN_CHANGE); });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        connect(text, &QPlainTextEdit::textChanged, this, [this, id] { OnCommand(id, EN_CHANGE); });
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        connect(list, &QListWidget::itemSelectionChanged, this, [this, id] { OnCommand(id, LBN_SELCHANGE); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this, id] { OnCommand(id, LBN_DBLCLK); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, id] { OnCommand(id, CBN_SELCHANGE); });
        connect(combo, &QComboBox::editTextChanged, this, [this, id] { OnCommand(id, CBN_EDITCHANGE); });
    } else if (auto* view = qobject_cast<QTreeWidget*>(widget)) {
        // Tree widgets report with the list box codes, so a handler treats both kinds of list
        // alike.
        connect(view, &QTreeWidget::itemSelectionChanged, this, [this, id] { OnCommand(id, LBN_SELCHANGE); });
        connect(view, &QTreeWidget::itemDoubleClicked, this, [this, id] { OnCommand(id, LBN_DBLCLK); });
    }
}

void CDialog::CheckDlgButton(int id, int check)
{
    if (auto* button = GetDlgItemAs<QAbstractButton>(id))
        button->setChecked(check != 0);
}

// An unknown id, or a control that is not a button, counts as unchecked.
int CDialog::IsDlgButtonChecked(int id) const
{
    const auto* button = GetDlgItemAs<QAbstractButton>(id);
    return button && button->isChecked() ? 1 : 0;
}

void CDialog::ApplyTabOrder()
{
    // The first tab stop right after the dialog itself, where Tab and the
    // first focus (FocusWithin) start: a control put in later (SubclassDlgItem)
    // joins the chain at its end, behind the controls it should lead. Qt
    // orders only widgets that take the focus, the dialog for this moment too.
    const Qt::FocusPolicy own = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    QWidget* prev = this;
    for (const Control& c : m_controls) {
        // Passing over these keeps prev on the last control that takes the focus: for a label, an
        // edit field and a button the chain is dialog, edit field, button.
        if (c.widget->focusPolicy() == Qt::NoFocus)
            continue;
        QWidget::setTabOrder(prev, c.widget);
        prev = c.widget;
    }
    setFocusPolicy(own);
}

// When several controls share an id, the first in template order is found and the others cannot be
// reached by id.
CDialog::Control* CDialog::FindControl(int id)
{
    for (Control& c : m_controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

const CDialog::Control* CDialog::FindControl(int id) const
{
    for (const Control& c : m_controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

QWidget* CDialog::GetDlgItem(int id) const
{
    const Control* c = FindControl(id);
    return c ? c->widget : nullptr;
}

// Sets whatever the control's class shows as its text; an unknown id is ignored. GetDlgItemText
// tests the classes in the same order, so a new class needs a branch in both.
void CDialog::SetDlgItemText(int id, const std::string& text)
{
    Control* c = FindControl(id);
    if (!c)
        return;
    const QString q = FromUtf8(text);
    if (auto* label = qobject_cast<QLabel*>(c->widget)) {
        // Both forms are stored: a static given "Salt && Pepper" shows "Salt & Pepper", while
        // GetDlgItemText still returns the text with two '&'.
        label->setProperty(kRawText, q);
        label->setText(IsStatic(c->kind) ? StaticText(text, (c->style & CtlNoPrefix) != 0) : q);
    } else if (auto* button = qobject_cast<QAbstractButton*>(c->widget)) {
        button->setText(q);
    } else if (auto* edit = qobject_cast<QLineEdit*>(c->widget)) {
        edit->setText(q);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(c->widget)) {
        plain->setPlainText(q);
    } else if (auto* group = qobject_cast<QGroupBox*>(c->widget)) {
        group->setTitle(q);
    } else if (auto* combo = qobject_cast<QComboBox*>(c->widget)) {
        // A box that is not editable can only select an entry it has. If findText finds none it
        // returns -1, which clears the selection.
        if (combo->isEditable())
            combo->setEditText(q);
        else
            combo->setCurrentIndex(combo->findText(q));
    } else {
        // Other widgets show no text of their own here; the window title merely stores it for
        // GetDlgItemText.
        c->widget->setWindowTitle(q);
    }
}

std::string CDialog::GetDlgItemText(int id) const
{
    const Control* c = FindControl(id);
    if (!c)
        return std::string();
    QString q;
    if (auto* label = qobject_cast<QLabel*>(c->widget))
        q = label->property(kRawText).toString();
    else if (auto* button = qobject_cast<QAbstractButton*>(c->widget))
        q = button->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(c->widget))
        q = edit->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(c->widget))
        q = plain->toPlainText();
    else if (auto* group = qobject_cast<QGroupBox*>(c->widget))
        q = group->title();
    else if (auto* combo = qobject_cast<QComboBox*>(c->widget))
        q = combo->currentText();
    else
        q = c->widget->windowTitle();
    return ToUtf8(q);
}

// Paths are bytes in the file system's encoding, so they go through decodeName here and encodeName
// in GetDlgItemPath instead of the UTF-8 conversion used for texts. Only line edits and labels
// take part.
void CDialog::SetDlgItemPath(int id, const std::string& path)
{
    if (auto* edit = GetDlgItemAs<QLineEdit>(id))
        edit->setText(QFile::decodeName(path.c_str()));
    else if (auto* label = GetDlgItemAs<QLabel>(id))
        label->setText(QFile::decodeName(path.c_str()));
}

std::string CDialog::GetDlgItemPath(int id) const
{
    if (const auto* edit = GetDlgItemAs<QLineEdit>(id))
        return QFile::encodeName(edit->text()).toStdString();
    if (const auto* label = GetDlgItemAs<QLabel>(id))
        return QFile::encodeName(label->text()).toStdString();
    return std::string();
}

// Puts the given widget in the place of a template control, with its position, state and id. It
// takes ownership of the widget in either case: with an unknown id, or before Build has filled
// m_controls, the widget is deleted and the result is false. Pointers to the old control end here,
// so fetch them again with GetDlgItem.
bool CDialog::SubclassDlgItem(int id, QWidget* control)
{
    Control* c = FindControl(id);
    if (!c || !control) {
        delete control;
        return false;
    }
    QWidget* old = c->widget;
    control->setParent(this);
    control->setGeometry(old->geometry());
    control->setEnabled(old->isEnabled());
    control->setProperty(kDlgId, id);
    // isHidden tells a control that was hidden on purpose from one that is merely not on screen
    // because the dialog is not shown yet; isVisible would be false for both. show() is needed
    // since setParent leaves a widget hidden.
    if (old->isHidden())
        control->hide();
    else
        control->show();
    // A new child starts on top of its siblings. This gives it the old control's place, and it has
    // to come after setParent, since both must have the same parent, and before the old one is
    // deleted.
    control->stackUnder(old);
    c->widget = control;
    delete old;
    // The old control's connections went with it, so the replacement needs its own.
    Connect(id, control);
    ApplyTabOrder();
    return true;
}

// Runs the dialog until it ends and returns the value given to EndDialog, or -1 if it could not be
// built.
int CDialog::DoModal()
{
    if (!Build())
        return -1;
    m_bEnded = false;
    setModal(true);
    OnInitDialog();
    // OnInitDialog may already have called EndDialog. exec() would clear that result and show the
    // dialog all the same, so the result is returned directly.
    if (m_bEnded)
        return result();
    return exec();
}

// Opens the dialog without waiting for it. It becomes visible here only if the template has
// DlgVisible; otherwise the caller shows it. True means the controls exist, even when OnInitDialog
// has already ended the dialog.
bool CDialog::Create()
{
    if (!Build())
        return false;
    m_bEnded = false;
    setModal(false);
    OnInitDialog();
    if ((m_template->style & DlgVisible) && !m_bEnded)
        show();
    return true;
}

// Calls done rather than accept or reject: those are overridden here to send a command, which
// would lead through OnOK or OnCancel back to this method.
void CDialog::EndDialog(int result)
{
    m_bEnded = true;
    done(result);
}

// Only hides the window; the object and its controls remain, so their contents can still be read.
// Setting m_bEnded keeps Create from showing the dialog if this is called during OnInitDialog.
void CDialog::DestroyWindow()
{
    m_bEnded = true;
    hide();
}

bool CDialog::OnInitDialog()
{
    return true;
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// Returns true if the command was handled. Codes other than a click are turned away first, so a
// text change in a control that happens to have the id IDOK does not end the dialog.
bool CDialog::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return false;
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

void CDialog::accept()
{
    OnCommand(IDOK, BN_CLICKED);
}

// Qt calls this for Escape and, through QDialog::closeEvent, for the close box. Passing it on as a
// command means the dialog stays open unless OnCancel ends it.
void CDialog::reject()
{
    OnCommand(IDCANCEL, BN_CLICKED);
}

// Centres the dialog on its parent, or on the primary screen if it has none. Call it after Build,
// which sets the size it works with.
void CDialog::CenterWindow()
{
    const QSize own = frameGeometry().size();
    QWidget* parent = parentWidget();
    QRect area;
    if (parent)
        area = parent->isWindow() ? parent->frameGeometry()
                                  : QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    else
        return;
    // For a parent starting at 100 and 800 wide, a dialog 300 wide goes to 100 + 400 - 150 = 350.
    QPoint at(area.left() + area.width() / 2 - own.width() / 2,
              area.top() + area.height() / 2 - own.height() / 2);
    // Centred on a small or half-hidden parent, a dialog still opens on its screen.
    const QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: on a screen 1920 wide starting
        // at 0, a dialog 400 wide moves from 1700 back to 1520. The outer max wins if the dialog
        // is larger than the screen, so its top left corner stays in view.
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - own.width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - own.height())));
    }
    move(at);
}

// Call this after Build, which sets the window flags anew, and before the dialog is shown: Qt
// hides a visible window when its flags change.
void CDialog::RemoveCloseCommand()
{
    m_bNoClose = true;
    setWindowFlag(Qt::WindowCloseButtonHint, false);
}

void CDialog::closeEvent(QCloseEvent* event)
{
    // Without its Close command a dialog ends only through its buttons.
    if (m_bNoClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The focus and activation steps apply only to a dialog that is a window, not to a page inside a
// parent. A spontaneous event, such as a minimized window being restored, does not activate it
// again.
void CDialog::showEvent(QShowEvent* event)
{
    if (isWindow()) {
        // Opening on a radio group, the focus goes to its checked button.
        if (QWidget* first = FocusWithin(this); first && first != focusWidget())
            if (QWidget* to = GroupFocus(first); to != first)
                to->setFocus(Qt::TabFocusReason);
        ShowFocusFrame(this);
    }
    QDialog::showEvent(event);
    // A modal dialog takes the keyboard from the window it opened over.
    if (isWindow() && isModal() && !event->spontaneous())
        activateWindow();
}

namespace {
// Return, or Enter of the keypad, with the modifiers a dialog takes Enter with.
bool IsDialogEnter(const QKeyEvent& event)
{
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    // Keypad Enter normally arrives with KeypadModifier set, so a plain comparison with NoModifier
    // would refuse it. Enter with Shift, Ctrl or Alt is not taken.
    const bool plain = event.modifiers() == Qt::NoModifier ||
                       (event.key() == Qt::Key_Enter && event.modifiers() == Qt::KeypadModifier);
    return enter && plain;
}
}  // namespace

// Clicks the button that has the focus if the key is Enter, and returns true if it did. After true
// the caller must leave the dialog alone, since the click may have ended it.
bool CDialog::PressFocusedButton(QWidget& dialog, const QKeyEvent& event)
{
    if (!IsDialogEnter(event))
        return false;
    auto* button = qobject_cast<QAbstractButton*>(dialog.window()->focusWidget());
    // Check boxes and radio buttons leave Enter to the default button.
    if (!button || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
        return false;
    // The focus was looked up in the whole window, which can hold more than this dialog when the
    // dialog is a page, so a button outside it is not pressed.
    if (!dialog.isAncestorOf(button) || !button->isVisible() || !button->isEnabled())
        return false;
    // As a click: what it runs may close the dialog, which touches nothing
    // of the button or the dialog after it.
    button->click();
    return true;
}

// The template is asked first, and its default button counts even if it is now hidden or disabled.
// The search of the live buttons finds defaults that code has set since.
bool CDialog::HasDefaultButton() const
{
    if (m_template)
        for (const CControlTemplate& c : m_template->controls)
            if (c.kind == ControlKind::DefPushButton)
                return true;
    for (const QPushButton* button : findChildren<QPushButton*>())
        if (button->isDefault())
            return true;
    return false;
}

// Enter is tried in a fixed order: the focused button, then the OK command if there is no default
// button, then Qt, which presses the default one. With the focus in an edit field and a default
// button in the template, the first two steps pass and Qt does the work.
void CDialog::keyPressEvent(QKeyEvent* event)
{
    if (PressFocusedButton(*this, *event))
        return;
    // Without a default button Enter on a control is the dialog's OK
    // command (OnOK); a box without controls (a splash) keeps it.
    if (IsDialogEnter(*event) && isWindow() && focusWidget() && !HasDefaultButton()) {
        // Sent as a command, so it takes the same path as a click on an OK button.
        OnCommand(IDOK, BN_CLICKED);
        return;
    }
    QDialog::keyPressEvent(event);
}

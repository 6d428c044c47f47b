#include "ui/SelectFolder.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>
#include <filesystem>

#include "platform/qt/ElidePath.h"

namespace {
// The folder browser. A save's makes the folder typed or pre-filled that
// does not exist yet when the user confirms it, with Choose as with Enter;
// an open's makes nothing and hands a name that does not exist to its
// caller, which says what is missing. "Look in" shows its folder's start
// and its last part, the middle giving way.
class CFolderDialog : public QFileDialog {
public:
    CFolderDialog(QWidget* owner, const QString& title, const QString& start, bool allowCreate)
        : QFileDialog(owner, title, start), m_bAllowCreate(allowCreate)
    {
    }

    // Once the dialog's widgets exist (its options set).
    void Watch()
    {
        // The dialog selects the rows that match a name while it is typed
        // ("." the folder shown, ".." its parent), and a selection made while
        // the name field has no focus (the completer's popup open) writes
        // those rows' names over what is being typed. The name typed is
        // what Choose takes.
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            disconnect(edit, SIGNAL(textChanged(QString)), this, SLOT(_q_autoCompleteFileName(QString)));
        if (auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            m_pChoose = box->button(QDialogButtonBox::Open);
        if (m_pChoose && m_bAllowCreate) {
            m_pChoose->installEventFilter(this);
            EnableForNewName();
        }
        m_pLookIn = findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        if (!m_pLookIn)
            return;
        m_pLookIn->installEventFilter(this);
        // Wide enough for the folder's whole path where the screen allows.
        if (layout())
            layout()->activate();
        const int missing = m_pLookIn->fontMetrics().horizontalAdvance(m_pLookIn->currentText()) +
                            m_pLookIn->iconSize().width() + 48 - m_pLookIn->width();
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (missing > 0 && screen)
            resize(std::min(width() + missing, screen->availableGeometry().width() * 9 / 10), height());
    }

    // What the user chose: the name typed, else the dialog's own choice.
    QString Chosen() const
    {
        if (!m_typed.isEmpty())
            return m_typed;
        const QStringList files = selectedFiles();
        return files.isEmpty() ? QString() : files.front();
    }

protected:
    void accept() override
    {
        // A name typed is taken as shown, inside the folder "Look in" shows
        // ("..", "~" and whole paths as such): neither the completer's popup
        // nor the rows the dialog selected while it was typed choose another.
        m_typed.clear();
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            if (QCompleter* completer = edit->completer(); completer && completer->popup())
                completer->popup()->hide();
            m_typed = TypedPath(edit->text());
        }
        const QString chosen = Chosen();
        if (!chosen.isEmpty()) {
            const std::filesystem::path path(QFile::encodeName(chosen).toStdString());
            std::error_code ec;
            if (path.is_absolute() && !std::filesystem::exists(path, ec)) {
                if (!m_bAllowCreate) {
                    QDialog::accept();
                    return;
                }
                // A folder that cannot be made gets the dialog's own message.
                std::filesystem::create_directories(path, ec);
            }
            // A folder typed (or one made) ends the dialog as it stands; an
            // open takes a file typed for its folder.
            const bool taken = std::filesystem::is_directory(path, ec) ||
                               (!m_bAllowCreate && std::filesystem::exists(path, ec));
            if (!m_typed.isEmpty() && taken) {
                QDialog::accept();
                return;
            }
        }
        m_typed.clear();
        QFileDialog::accept();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_pChoose && event->type() == QEvent::EnabledChange)
            EnableForNewName();
        if (watched == m_pLookIn && event->type() == QEvent::Paint) {
            PaintLookIn();
            return true;
        }
        return QFileDialog::eventFilter(watched, event);
    }

private:
    // The whole, clean path of a name typed; empty when none was.
    QString TypedPath(const QString& text) const
    {
        // ".." alone goes up a folder, as the dialog has it.
        if (text.trimmed().isEmpty() || text == QLatin1String(".."))
            return QString();
        QString path = text;
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
            path = QDir::homePath() + path.mid(1);
        return QDir::cleanPath(QDir(directory().absolutePath()).absoluteFilePath(path));
    }

    // The dialog greys Choose for a folder that does not exist: a save
    // makes it.
    void EnableForNewName()
    {
        if (!m_pChoose || m_pChoose->isEnabled())
            return;
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QStringList files = selectedFiles();
        if (!edit || edit->text().trimmed().isEmpty() || files.isEmpty())
            return;
        const std::filesystem::path path(QFile::encodeName(files.front()).toStdString());
        std::error_code ec;
        if (path.is_absolute() && !std::filesystem::exists(path, ec))
            m_pChoose->setEnabled(true);
    }

    void PaintLookIn()
    {
        QStylePainter painter(m_pLookIn);
        painter.setPen(m_pLookIn->palette().color(QPalette::Text));
        QStyleOptionComboBox opt;
        opt.initFrom(m_pLookIn);
        opt.editable = m_pLookIn->isEditable();
        opt.frame = m_pLookIn->hasFrame();
        opt.subControls = QStyle::SC_All;
        opt.iconSize = m_pLookIn->iconSize();
        opt.currentIcon = m_pLookIn->itemIcon(m_pLookIn->currentIndex());
        const QRect field = m_pLookIn->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                               QStyle::SC_ComboBoxEditField, m_pLookIn);
        const int width = field.width() - (opt.currentIcon.isNull() ? 0 : opt.iconSize.width() + 4);
        opt.currentText = ElidePath(m_pLookIn->currentText(), opt.fontMetrics, width);
        m_pLookIn->setProperty("shownText", opt.currentText);
        m_pLookIn->setToolTip(m_pLookIn->currentText());
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }

    bool m_bAllowCreate;
    QString m_typed;  // the path of the name typed at the last Choose
    QPushButton* m_pChoose = nullptr;
    QComboBox* m_pLookIn = nullptr;
};

CSelectFolder::Chooser& ChooserInForce()
{
    static CSelectFolder::Chooser chooser;
    return chooser;
}
}  // namespace

CSelectFolder::CSelectFolder(std::string startFolder, std::string title, bool allowCreate)
    : m_strStartFolder(std::move(startFolder)), m_strTitle(std::move(title)), m_bAllowCreate(allowCreate)
{
}

std::string CSelectFolder::GetPrompt() const
{
    return m_bAllowCreate ? "Select or create a folder to save the database..."
                          : "Select a directory or drive...";
}

CSelectFolder::Chooser CSelectFolder::SetChooser(Chooser chooser)
{
    Chooser prev = std::move(ChooserInForce());
    ChooserInForce() = std::move(chooser);
    return prev;
}

bool CSelectFolder::DoModal(QWidget* owner)
{
    std::string chosen;
    if (const Chooser& chooser = ChooserInForce()) {
        if (!chooser(*this, chosen) || chosen.empty())
            return false;
        m_strFolder = chosen;
        return true;
    }
    // A start folder that does not exist (any more) opens its nearest
    // existing folder, in a save with its own name filled in.
    std::filesystem::path start(m_strStartFolder);
    std::string name;
    std::error_code ec;
    if (start.is_absolute()) {
        start = start.lexically_normal();
        if (!start.has_filename())
            start = start.parent_path();
        if (!std::filesystem::exists(start, ec)) {
            const std::filesystem::path full = start;
            while (start.has_relative_path() && !std::filesystem::exists(start, ec))
                start = start.parent_path();
            if (m_bAllowCreate)
                name = full.lexically_relative(start).string();
        }
    }
    CFolderDialog dialog(owner, QString::fromStdString(m_strTitle), QFile::decodeName(start.c_str()),
                         m_bAllowCreate);
    dialog.setFileMode(QFileDialog::Directory);
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (m_bAllowCreate)
        options |= QFileDialog::DontUseNativeDialog;  // a native one would not make the folder
    else
        options |= QFileDialog::ReadOnly;
    dialog.setOptions(options);
    if (!name.empty())
        dialog.selectFile(QFile::decodeName(name.c_str()));
    dialog.setLabelText(QFileDialog::LookIn, QString::fromStdString(GetPrompt()));
    if (m_bAllowCreate)
        dialog.setObjectName(QStringLiteral("SaveFolderBrowser"));
    dialog.Watch();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = QFile::encodeName(dialog.Chosen()).toStdString();
    if (chosen.empty())
        return false;
    // Whole and clean: messages name the folder looked in.
    m_strFolder = std::filesystem::path(chosen).lexically_normal().string();
    if (m_strFolder.size() > 1 && m_strFolder.back() == '/')
        m_strFolder.pop_back();
    return true;
}

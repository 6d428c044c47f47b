#include "ui/SelectFolder.h"

#include <QComboBox>
#include <QDialogButtonBox>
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

protected:
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const std::filesystem::path path(QFile::encodeName(files.front()).toStdString());
            std::error_code ec;
            if (path.is_absolute() && !std::filesystem::exists(path, ec)) {
                if (!m_bAllowCreate) {
                    QDialog::accept();
                    return;
                }
                // A folder that cannot be made gets the dialog's own message.
                std::filesystem::create_directories(path, ec);
            }
        }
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
    if (chosen.empty())
        return false;
    m_strFolder = chosen;
    return true;
}

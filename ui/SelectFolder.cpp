#include "ui/SelectFolder.h"

#include <QFile>
#include <QFileDialog>
#include <filesystem>

namespace {
// The folder browser. A save's makes the folder typed or pre-filled that
// does not exist yet when the user confirms it; an open's makes nothing and
// hands a name that does not exist to its caller, which says what is missing.
class CFolderDialog : public QFileDialog {
public:
    CFolderDialog(QWidget* owner, const QString& title, const QString& start, bool allowCreate)
        : QFileDialog(owner, title, start), m_bAllowCreate(allowCreate)
    {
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

private:
    bool m_bAllowCreate;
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
    if (chosen.empty())
        return false;
    m_strFolder = chosen;
    return true;
}

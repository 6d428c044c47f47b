#include "ui/SelectFolder.h"

#include <QFile>
#include <QFileDialog>

namespace {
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
    QFileDialog dialog(owner, QString::fromStdString(m_strTitle),
                       QFile::decodeName(m_strStartFolder.c_str()));
    dialog.setFileMode(QFileDialog::Directory);
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (!m_bAllowCreate)
        options |= QFileDialog::ReadOnly;
    dialog.setOptions(options);
    dialog.setLabelText(QFileDialog::LookIn, QString::fromStdString(GetPrompt()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
    if (chosen.empty())
        return false;
    m_strFolder = chosen;
    return true;
}

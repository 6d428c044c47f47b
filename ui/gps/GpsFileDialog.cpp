/*
 * Asks the user for a path to open or save, either through an installed function or through Qt's
 * own file dialog. The installed function, when there is one, gets the request unchanged and its
 * answer is returned as it is. Otherwise the filter and extension are first put into Qt's form.
 */
#include "ui/gps/GpsFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "platform/qt/QtText.h"

namespace {

GpsFileDialogFn& Installed()
{
    static GpsFileDialogFn dialog;
    return dialog;
}

// "A (*.a)|*.a|B|*.b||" as Qt's ";;"-separated filters.
QString QtFilter(const std::string& filter)
{
    QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // The closing "||" leaves empty parts that end the loop: "A (*.a)|*.a||" gives the single
        // filter "A (*.a) (*.a)".
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        // Qt separates the patterns of one filter by blanks, so "*.a;*.b" becomes "*.a *.b".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i].trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

}  // namespace

std::string GpsFileDialog(const GpsFileDialogRequest& request)
{
    if (Installed())
        return Installed()(request);
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilter(request.filter));
    std::string ext = request.defaultExt;
    // Qt wants the bare suffix: "*.GPS" loses two characters and becomes "GPS".
    while (!ext.empty() && (ext[0] == '*' || ext[0] == '.'))
        ext.erase(0, 1);
    dialog.setDefaultSuffix(QString::fromStdString(ext));
    if (!request.folder.empty())
        dialog.setDirectory(QString::fromStdString(request.folder));
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

void SetGpsFileDialog(GpsFileDialogFn dialog)
{
    Installed() = std::move(dialog);
}

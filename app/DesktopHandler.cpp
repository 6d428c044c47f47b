#include "app/DesktopHandler.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstdlib>

bool DesktopHasHandler(const std::string& mimeType)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(mimeType)});
    // Waited for to its end, however long a busy machine takes; only a
    // query that hangs is given up (then the caller names the address).
    constexpr int kHungMs = 60000;
    if (!query.waitForStarted(-1))
        return true;  // no way to ask: let the desktop try
    if (!query.waitForFinished(kHungMs)) {
        query.kill();
        query.waitForFinished(-1);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

bool BrowserCanRun(const std::string& browser)
{
    for (const QString& entry : QString::fromStdString(browser).split(QLatin1Char(':'))) {
        // An entry is a command, "%s" standing for the address.
        const QString program = entry.trimmed().section(QLatin1Char(' '), 0, 0);
        if (program.isEmpty())
            continue;
        const QString found = program.contains(QLatin1Char('/'))
                                  ? (QFileInfo(program).isAbsolute() ? program : QString())
                                  : QStandardPaths::findExecutable(program);
        const QFileInfo file(found);
        // The launcher itself runs only what a handler would.
        if (found.isEmpty() || !file.isFile() || !file.isExecutable() ||
            file.fileName() == QStringLiteral("xdg-open"))
            continue;
        return true;
    }
    return false;
}

bool DesktopCanOpenLink(const std::string& scheme)
{
    const char* browser = std::getenv("BROWSER");
    if ((scheme == "http" || scheme == "https") && browser && BrowserCanRun(browser))
        return true;
    return DesktopHasHandler("x-scheme-handler/" + scheme);
}

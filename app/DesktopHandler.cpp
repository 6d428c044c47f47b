#include "app/DesktopHandler.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>

bool DesktopHasHandler(const std::string& mimeType)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(mimeType)});
    if (!query.waitForStarted(2000))
        return true;  // no way to ask: let the desktop try
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopCanOpenLink(const std::string& scheme)
{
    const char* browser = std::getenv("BROWSER");
    if ((scheme == "http" || scheme == "https") && browser && *browser)
        return true;
    return DesktopHasHandler("x-scheme-handler/" + scheme);
}

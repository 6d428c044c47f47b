#include <QApplication>
#include <clocale>
#include <string>
#include <vector>

#include "app/MdnApp.h"
#include "app/TermSignal.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtText.h"

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    // QApplication took the C locale from the environment; the numbers the
    // system reads and writes use '.' whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    CQtMessageBox messageBoxes;
    CMdnApp app;
    // A request to end from outside ends as E&xit does (settings kept),
    // whatever window is open, without asking.
    CTermSignal term([&app] { app.EndOnSignal(); });

    // The parameters Qt has not taken for itself.
    std::vector<std::string> args;
    const QStringList list = QApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i)
        args.push_back(ToUtf8(list[i]));
    return app.Run(args);
}

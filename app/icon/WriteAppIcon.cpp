// Writes the program's icon as a PNG file, for the desktop entry of an
// installed program: write_app_icon FILE.
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

#include "app/Resource.h"
#include "platform/qt/Images.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_app_icon FILE\n");
        return 2;
    }
    // Drawing needs a GUI application, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QPixmap icon = LoadIcon(IDI_MAINFRAME);
    if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "write_app_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

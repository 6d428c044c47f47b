#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.setWindowTitle("MDN");
    frame.resize(800, 600);
    frame.show();
    return QApplication::exec();
}

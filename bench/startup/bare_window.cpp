// The bare reference of the start-up benchmark: a Qt window and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1000, 600);
    window.show();
    return QApplication::exec();
}

#include "AppLoader.h"
#include "GeneratedPluginRegistrant.h"
#include "MainWindow.h"
#include "PluginRegistry.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kolvanedisk"));
    QApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    MainWindow window; // hidden until the library shows it
    // Never freed: the library's own process-wide objects may still reach the
    // registry while they are torn down after main() has returned.
    auto* registry = new PluginRegistry;
    registerGeneratedPlugins(*registry, &window);

    QString error;
    if (const int status = AppLoader::start(*registry, &error); status != 0) {
        std::fprintf(stderr, "kolvanedisk: %s\n", qPrintable(error));
        return status;
    }
    return QApplication::exec();
}

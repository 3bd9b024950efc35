#include "AppLoader.h"
#include "GeneratedPluginRegistrant.h"
#include "MainWindow.h"
#include "PluginRegistry.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kolvanedisk"));
    QApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    MainWindow window; // hidden until the library shows it
    auto registry = std::make_unique<PluginRegistry>();
    registerGeneratedPlugins(*registry, &window);

    QString error;
    const AppLoader::Entry entry = AppLoader::load(&error);
    if (!entry) {
        // The library never saw the registry: it goes here, before the window.
        std::fprintf(stderr, "kolvanedisk: %s\n", qPrintable(error));
        return AppLoader::LoadFailedStatus;
    }
    // Never freed once handed over: the library's own process-wide objects may
    // still reach the registry while they are torn down after main() has returned.
    if (const int status = entry(registry.release()); status != 0) {
        std::fprintf(stderr, "kolvanedisk: the App library did not start (status %d)\n", status);
        return status;
    }
    return QApplication::exec();
}

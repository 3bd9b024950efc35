#include "SuiteMain.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstring>
#include <optional>
#include <vector>

namespace {
struct Entry {
    const char* name;
    suite::Factory factory;
    bool needsGui;
};

std::vector<Entry>& registry()
{
    static std::vector<Entry> classes;
    return classes;
}
// CTest runs every class of a program as a test of its own, several at once:
// with the program's one preferences file, picture boxes and caches they
// would read and rewrite each other's values. A class run alone gets its own
// configuration, data and cache folders under the ones it was given.
void keepClassStateApart(const char* className)
{
    const struct {
        const char* variable;
        const char* fallback; // under HOME, as the XDG base directories have it
    } bases[] = {
        { "XDG_CONFIG_HOME", "/.config" },
        { "XDG_DATA_HOME", "/.local/share" },
        { "XDG_CACHE_HOME", "/.cache" },
    };
    for (const auto& base : bases) {
        QString root = qEnvironmentVariable(base.variable);
        if (root.isEmpty())
            root = QDir::homePath() + QLatin1String(base.fallback);
        const QString own = root + QStringLiteral("/test-classes/") + QLatin1String(className);
        QDir().mkpath(own);
        qputenv(base.variable, own.toUtf8());
    }
}
} // namespace

bool suite::add(const char* name, Factory factory, bool needsGui)
{
    registry().push_back({ name, std::move(factory), needsGui });
    return true;
}

int suite::run(int argc, char* argv[])
{
    const char* only = nullptr;
    bool needsGui = true;
    std::vector<char*> args(argv, argv + argc);
    if (argc > 1) {
        for (const Entry& entry : registry()) {
            if (std::strcmp(entry.name, argv[1]) == 0) {
                only = entry.name;
                needsGui = entry.needsGui;
                args.erase(args.begin() + 1);
                break;
            }
        }
    }
    if (only)
        keepClassStateApart(only);
    std::optional<QCoreApplication> coreApp;
    std::optional<QApplication> guiApp;
    if (needsGui)
        guiApp.emplace(argc, argv);
    else
        coreApp.emplace(argc, argv);
    int failures = 0;
    for (const Entry& entry : registry()) {
        if (only && std::strcmp(entry.name, only) != 0)
            continue;
        std::unique_ptr<QObject> test = entry.factory();
        failures += QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
    }
    return failures == 0 ? 0 : 1;
}

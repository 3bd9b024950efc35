#include "SuiteMain.h"

#include <QApplication>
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

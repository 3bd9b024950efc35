#include "SuiteMain.h"

#include <QApplication>
#include <QTest>

#include <cstring>
#include <utility>
#include <vector>

namespace {
std::vector<std::pair<const char*, suite::Factory>>& registry()
{
    static std::vector<std::pair<const char*, suite::Factory>> classes;
    return classes;
}
} // namespace

bool suite::add(const char* name, Factory factory)
{
    registry().emplace_back(name, std::move(factory));
    return true;
}

int suite::run(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const char* only = nullptr;
    std::vector<char*> args(argv, argv + argc);
    if (argc > 1) {
        for (const auto& [name, factory] : registry()) {
            if (std::strcmp(name, argv[1]) == 0) {
                only = name;
                args.erase(args.begin() + 1);
                break;
            }
        }
    }
    int failures = 0;
    for (const auto& [name, factory] : registry()) {
        if (only && std::strcmp(name, only) != 0)
            continue;
        std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
    }
    return failures == 0 ? 0 : 1;
}

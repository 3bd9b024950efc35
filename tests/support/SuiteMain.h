#pragma once

#include <QObject>

#include <functional>
#include <memory>

// One executable per area: each test class of the area registers itself here
// and the shared main() runs them in turn.
//
//   class TestDriveListing : public QObject { Q_OBJECT ... };
//   KOLVANE_TEST_CLASS(TestDriveListing)
//   #include "test_drive_listing.moc"
//
// `tst_area ClassName [QTest arguments]` runs one class only.
// A class registered with KOLVANE_GUILESS_TEST_CLASS runs alone under a
// QCoreApplication, as QTEST_GUILESS_MAIN would run it.
namespace suite {
using Factory = std::function<std::unique_ptr<QObject>()>;
bool add(const char* name, Factory factory, bool needsGui = true);
int run(int argc, char* argv[]);
} // namespace suite

#define KOLVANE_TEST_CLASS(Class)                                                                                      \
    namespace {                                                                                                        \
    [[maybe_unused]] const bool registered_##Class = suite::add(#Class, [] { return std::make_unique<Class>(); });     \
    }

#define KOLVANE_GUILESS_TEST_CLASS(Class)                                                                              \
    namespace {                                                                                                        \
    [[maybe_unused]] const bool registered_##Class = suite::add(                                                       \
        #Class, [] { return std::make_unique<Class>(); }, false);                                                      \
    }

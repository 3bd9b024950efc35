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
namespace suite {
using Factory = std::function<std::unique_ptr<QObject>()>;
bool add(const char* name, Factory factory);
int run(int argc, char* argv[]);
} // namespace suite

#define KOLVANE_TEST_CLASS(Class)                                                                                      \
    namespace {                                                                                                        \
    [[maybe_unused]] const bool registered_##Class = suite::add(#Class, [] { return std::make_unique<Class>(); });     \
    }

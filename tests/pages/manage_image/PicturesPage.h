#pragma once

#include <QStringList>

#include <memory>

class ManageImagePage;
class QWidget;

// What the pictures page suites share over the shared world: a window to
// open the page in, the page once its first load is done, and the toasts
// the window shows.
namespace picturespage {

// How long a first load over the doubles may take.
constexpr int LoadMs = 8000;

// A shown top-level window of the size the suites use.
std::unique_ptr<QWidget> shownWindow();

// The pictures page of the world's order, as buyer or seller, opened in the
// window and shown; nullptr when its first load does not finish in time.
ManageImagePage* openLoaded(QWidget* window, bool isBuyer);

// The texts of the toasts the window shows.
QStringList toastTexts(QWidget* window);

} // namespace picturespage

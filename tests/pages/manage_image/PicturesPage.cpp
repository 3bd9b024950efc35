/*
 * Opens the pictures page in a plain window and waits on the page's own state until its first load
 * is over. The window is the parent of the page and the root of the toast search, so it must
 * outlive both.
 */
#include "PicturesPage.h"

#include "PicturesWorld.h"
#include "pages/orderPages/manageImage/ManageImagePage.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "widgets/overlay/Toast.h"

#include <QTest>
#include <QWidget>

namespace picturespage {

std::unique_ptr<QWidget> shownWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(1000, 700);
    window->show();
    return window;
}

ManageImagePage* openLoaded(QWidget* window, bool isBuyer)
{
    auto* page = new ManageImagePage(PicturesWorld::OrderId, isBuyer, window);
    page->resize(window->size());
    page->show();
    const ManageImagePageState* s = page->state();
    // An idle page is not enough: at least one load must have been counted and no further bought
    // pictures be left to fetch.
    if (!QTest::qWaitFor([s] { return s->notLoading && s->loadCount > 0 && !s->hasMoreBought; }, LoadMs))
        return nullptr;
    return page;
}

QStringList toastTexts(QWidget* window)
{
    QStringList texts;
    for (Toast* toast : window->findChildren<Toast*>())
        texts.append(toast->text());
    return texts;
}

} // namespace picturespage

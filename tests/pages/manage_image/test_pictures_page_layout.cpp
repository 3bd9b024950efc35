#include "PicturesPage.h"
#include "PicturesWorld.h"
#include "SuiteMain.h"
#include "main/MyApp.h"
#include "pages/navigation/NavigationPage.h"
#include "pages/orderPages/manageImage/ManageImagePage.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/PictureDelegate.h"
#include "pages/orderPages/manageImage/PictureListModel.h"
#include "platform/views/CustomTabView.h"
#include "platform/views/MenuPlacement.h"
#include "widgets/baidu/DriveThumbnails.h"
#include "widgets/cardGrid/IconGridWidth.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>

#include <cmath>
#include <memory>

namespace {
// The page as the shell shows it in the smallest window: 1000 × 600 less the side bar.
const QSize PageSize(1000 - NavigationPage::SideBarWidth, 600);

// The pictures in the first row of a grid, counted by their tops.
int firstRowCount(QListView* grid)
{
    const int rows = grid->model()->rowCount();
    if (rows == 0)
        return 0;
    const int top = grid->visualRect(grid->model()->index(0, 0)).top();
    int count = 0;
    for (int row = 0; row < rows; ++row)
        count += grid->visualRect(grid->model()->index(row, 0)).top() == top ? 1 : 0;
    return count;
}
} // namespace

// The pictures page laid out with the app's style at the window's smallest
// size: whole labels, grids that fill their width, tiles that tell their state.
class TestPicturesPageLayout : public QObject {
    Q_OBJECT
    PicturesWorld& m_world = PicturesWorld::shared();
    std::unique_ptr<MyApp> m_root;

    // The seller's page, loaded, where the shell puts it.
    ManageImagePage* openLoaded()
    {
        ManageImagePage* page = picturespage::openLoaded(m_root.get(), false);
        if (page)
            page->setGeometry(QRect(QPoint(NavigationPage::SideBarWidth, 0), PageSize));
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_world.start(&error), qPrintable(error));
    }

    void init()
    {
        m_world.reset();
        m_root = std::make_unique<MyApp>(nullptr, AppTheme::Appearance::Light);
        m_root->resize(1000, 600);
        m_root->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_root.get()));
    }

    void cleanup() { m_root.reset(); }

    void theFooterShowsItsLabelsWhole()
    {
        m_world.putPictures("未处理原图", 3);
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        // The longer of the two labels.
        page->selectAllInThisPage(true);
        QCOMPARE(page->selectAllButton()->text().endsWith(QStringLiteral("取消全选")), true);
        QApplication::processEvents();
        const QRect tabs = page->tabView()->rect();
        int checked = 0;
        for (QPushButton* button : page->tabView()->findChildren<QPushButton*>()) {
            if (!button->isVisible())
                continue;
            ++checked;
            const QString text = button->text();
            // Inside the tab view, not pushed past its right edge.
            const QRect box(button->mapTo(page->tabView(), QPoint(0, 0)), button->size());
            QVERIFY2(tabs.contains(box), qPrintable(text));
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text;
            const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QFontMetrics metrics = button->fontMetrics();
            QVERIFY2(metrics.horizontalAdvance(text) <= contents.width(),
                qPrintable(
                    text + QStringLiteral(": %1 in %2").arg(metrics.horizontalAdvance(text)).arg(contents.width())));
            QVERIFY2(metrics.height() <= contents.height(),
                qPrintable(text + QStringLiteral(": %1 high in %2").arg(metrics.height()).arg(contents.height())));
        }
        QCOMPARE(checked, 4);
    }

    // The "下载" button stands at the window's right edge: its menu opens
    // under it, its right edge on the button's, wholly inside the window.
    void theDownloadMenuOpensInsideTheWindowUnderItsButton()
    {
        m_world.putPictures("未处理原图", 3);
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        QApplication::processEvents();
        QPushButton* download = nullptr;
        for (QPushButton* button : page->tabView()->findChildren<QPushButton*>()) {
            if (button->isVisible() && button->text() == QStringLiteral("下载"))
                download = button;
        }
        QVERIFY(download);
        QTest::mousePress(download, Qt::LeftButton);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) && menu->isVisible());
        QCOMPARE(menu->actions().size(), 2);
        const QRect window(m_root->mapToGlobal(QPoint(0, 0)), m_root->size());
        const QRect button(download->mapToGlobal(QPoint(0, 0)), download->size());
        const QRect shown = menu->geometry();
        QVERIFY2(window.contains(shown),
            qPrintable(QStringLiteral("menu %1,%2 %3×%4 in a window ending at %5")
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height())
                           .arg(window.right())));
        QCOMPARE(shown.top(), button.bottom() + 1);
        // Where the page puts it: no room right of the button's left edge, so
        // its right edge is the button's.
        const QRect placed(kolvane::views::MenuPlacement::atButton(
                               button, shown.size(), kolvane::views::MenuPlacement::windowRect(download)),
            shown.size());
        QVERIFY(window.contains(placed));
        QCOMPARE(placed.right(), button.right());
        QCOMPARE(placed.top(), button.bottom() + 1);
        // The headless screen is narrower than the window; Qt itself keeps a
        // menu inside the screen, so the two agree only where it is wide enough.
        const QRect screen = download->screen()->geometry();
        if (screen.contains(window))
            QCOMPARE(shown, placed);
        else
            QCOMPARE(shown.right(), std::min(placed.right(), screen.right()));
        menu->close();
    }

    void theGridKeepsItsColumnsOnceItScrolls()
    {
        // Enough tiles for a scroll bar.
        m_world.putPictures("未处理原图", 40, false);
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        page->switchView();
        QListView* grid = page->gridView(0);
        QTRY_VERIFY(grid->isVisible());
        QTRY_VERIFY(grid->verticalScrollBar()->isVisible());
        const int width = grid->viewport()->width();
        // As many columns as fit tiles at most 160 wide, from the width left beside the bar.
        const int columns = int(std::ceil(width / double(PictureDelegate::MaxTileWidth)));
        QVERIFY(columns >= 2);
        QTRY_COMPARE(firstRowCount(grid), columns);
        // The row reaches the bar, within the pixels the division leaves.
        const QRect last = grid->visualRect(grid->model()->index(columns - 1, 0));
        QVERIFY2(width - 1 - last.right() <= columns + 2, qPrintable(QString::number(last.right())));
        // The cells were sized for the width beside the bar, the one the rows have.
        QCOMPARE(iconGridWidth(grid), width);
    }

    void aFailedTileDiffersFromALoadingOne()
    {
        // The drive's pictures here are not pictures: every tile fails.
        m_world.putPictures("未处理原图", 2);
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        page->switchView();
        QListView* grid = page->gridView(0);
        QTRY_VERIFY(grid->isVisible());
        const ManageImagePageState::Picture first = page->tabPictures(0).first();
        QTRY_VERIFY(page->thumbnails()->failed(first->file));
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));

        const auto paintTile = [&](QAbstractItemDelegate* delegate) {
            QImage image(cell.size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.initFrom(grid);
            option.rect = QRect(QPoint(0, 0), cell.size());
            delegate->paint(&painter, option, grid->model()->index(0, 0));
            painter.end();
            return image;
        };
        const QImage failed = paintTile(grid->itemDelegate());
        // The same tile before anything is known of its picture.
        PictureDelegate loadingDelegate(page->state(), page->model(0), nullptr, true);
        loadingDelegate.setCellSize(cell.size());
        const QImage loading = paintTile(&loadingDelegate);

        const int side = std::min(cell.width() - 4, int(PictureDelegate::MaxTileWidth));
        const QRect picture((cell.width() - side) / 2, 0, side, side);
        const QRect inner = picture.adjusted(side / 4, side / 4, -side / 4, -side / 4);
        int differing = 0;
        QSet<QRgb> loadingColours;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x) {
                loadingColours.insert(loading.pixel(x, y));
                differing += failed.pixel(x, y) != loading.pixel(x, y) ? 1 : 0;
            }
        // The loading tile is a plain ground; the failed one bears a mark on it.
        QCOMPARE(loadingColours.size(), 1);
        QVERIFY2(differing > inner.width() * inner.height() / 20, qPrintable(QString::number(differing)));
    }
};

KOLVANE_TEST_CLASS(TestPicturesPageLayout)
#include "test_pictures_page_layout.moc"

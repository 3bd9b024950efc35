/*
 * Checks a widget that covers its parent page with an upload percentage. The first test is
 * data-driven: each row gives a progress and the expected text, read both from the overlay and
 * from its label. The second shows a real page with a button and clicks the same spot with the
 * overlay visible and then hidden.
 */
#include "SuiteMain.h"
#include "widgets/upload/UploadProgressOverlay.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The overlay a page lays over itself while pictures upload.
class TestUploadProgressOverlay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theTextShowsWholePercent_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0.0 << QStringLiteral("上传进度: 0%");
        QTest::newRow("rounded down") << 0.424 << QStringLiteral("上传进度: 42%");
        QTest::newRow("rounded up") << 0.426 << QStringLiteral("上传进度: 43%");
        QTest::newRow("all") << 1.0 << QStringLiteral("上传进度: 100%");
        // Progress outside 0 to 1 is clamped, so 1.7 still reads 100% and -0.2 reads 0%.
        QTest::newRow("beyond") << 1.7 << QStringLiteral("上传进度: 100%");
        QTest::newRow("below") << -0.2 << QStringLiteral("上传进度: 0%");
    }

    void theTextShowsWholePercent()
    {
        QFETCH(double, progress);
        QFETCH(QString, text);
        QWidget page;
        UploadProgressOverlay overlay(&page, progress, true);
        QCOMPARE(overlay.text(), text);
        QCOMPARE(overlay.findChild<QLabel*>("uploadProgressText")->text(), text);
    }

    void visibleItCoversThePageAndTakesItsClicks()
    {
        QWidget page;
        page.resize(600, 400);
        auto* button = new QPushButton(QStringLiteral("发布"), &page);
        button->setGeometry(10, 10, 80, 30);
        QSignalSpy clicks(button, &QPushButton::clicked);
        auto* overlay = new UploadProgressOverlay(&page, 0.5, true);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(overlay->geometry(), page.rect());
        // The card is a centred 150 pixel square: (600 - 150) / 2 = 225 and (400 - 150) / 2 = 125.
        QCOMPARE(overlay->cardRect(), QRect(225, 125, 150, 150));
        // childAt gives the topmost widget at a point inside the button, so the click lands
        // wherever a user's click would.
        QTest::mouseClick(page.childAt(QPoint(20, 20)), Qt::LeftButton);
        QCOMPARE(clicks.size(), 0);

        // It follows the page's size.
        page.resize(800, 500);
        QCOMPARE(overlay->geometry(), page.rect());

        overlay->setOverlayVisible(false);
        QVERIFY(!overlay->isVisible());
        QTest::mouseClick(page.childAt(QPoint(20, 20)), Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
    }
};

KOLVANE_TEST_CLASS(TestUploadProgressOverlay)
#include "test_upload_progress_overlay.moc"

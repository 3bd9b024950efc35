/*
 * Checks the order phase rules through a table of phases and content flags and through direct
 * calls for uploads. Each table row sets three flags and gives the phase that should follow. The
 * upload checks pass a phase alone and compare the optional result directly.
 */
#include "SuiteMain.h"
#include "models/order/OrderPhase.h"

#include <QTest>

// The client moves an order on only from 5, 6 and 7, one step at a time.
class TestOrderPhase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nextPhase_data()
    {
        QTest::addColumn<int>("buyerPhase");
        QTest::addColumn<bool>("unprocessed");
        QTest::addColumn<bool>("toRefine");
        QTest::addColumn<bool>("refined");
        QTest::addColumn<int>("next"); // 0: stays
        QTest::newRow("5 with originals") << 5 << true << false << false << 6;
        // The two other flags are true, so this row fails if phase 5 reacts to anything but
        // unprocessed originals.
        QTest::newRow("5 without originals") << 5 << false << true << true << 0;
        QTest::newRow("6 with pictures to refine") << 6 << true << true << false << 7;
        QTest::newRow("6 with nothing chosen") << 6 << true << false << true << 0;
        QTest::newRow("7 with refined pictures") << 7 << false << false << true << 8;
        QTest::newRow("7 without") << 7 << true << true << false << 0;
        QTest::newRow("8 is the last") << 8 << true << true << true << 0;
        QTest::newRow("4 is not the client's") << 4 << true << true << true << 0;
    }
    void nextPhase()
    {
        QFETCH(int, buyerPhase);
        QFETCH(bool, unprocessed);
        QFETCH(bool, toRefine);
        QFETCH(bool, refined);
        QFETCH(int, next);
        OrderPhase::Contents contents;
        contents.hasUnprocessedOriginals = unprocessed;
        contents.hasPicturesToRefine = toRefine;
        contents.hasRefinedPictures = refined;
        // An empty optional becomes 0 here, which is how a row expecting 0 says that the order
        // stays. For 5 with originals, the optional holds 6.
        QCOMPARE(OrderPhase::next(buyerPhase, contents).value_or(0), next);
    }

    void afterUploads()
    {
        QCOMPARE(OrderPhase::afterOriginalRecorded(5), std::optional<int>(6));
        // Already in 6, another recorded original gives no step, so it does not push the order on
        // to 7.
        QCOMPARE(OrderPhase::afterOriginalRecorded(6), std::nullopt);
        QCOMPARE(OrderPhase::afterRefinedUploaded(7), std::optional<int>(8));
        QCOMPARE(OrderPhase::afterRefinedUploaded(5), std::nullopt);
    }
};

KOLVANE_TEST_CLASS(TestOrderPhase)
#include "test_order_phase.moc"

/*
 * Starts a second process that repeatedly writes a 300-row transfer list, kills it once it has
 * reported a given number of writes, then reads the list back in this process. The two meet in the
 * storage kept under one service name, so the check sees exactly what the kill left there. The ids
 * must run from task-0 to task-299 in order.
 */
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "services/core/Storage.h"
#include "services/transfer/ConstantTransferList.h"

#include <QProcess>
#include <QTest>

namespace {
const QString Service = QStringLiteral("kolvanedisk-tst-transfer-kill");
constexpr int Tasks = 300;
} // namespace

// A run killed while its transfer list is being written: the next run reads
// back a whole list, never a torn one.
class TestTransferListKill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aKillMidWriteLeavesAWholeList_data()
    {
        QTest::addColumn<int>("writes");
        QTest::newRow("after 2 writes") << 2;
        QTest::newRow("after 7 writes") << 7;
        QTest::newRow("after 15 writes") << 15;
    }

    void aKillMidWriteLeavesAWholeList()
    {
        QFETCH(int, writes);
        QProcess writer;
        writer.start(qEnvironmentVariable("KOLVANE_TEST_DIR") + "/transfer_list_writer",
            QStringList { Service, QString::number(Tasks) });
        QVERIFY2(writer.waitForStarted(10000), qPrintable(writer.errorString()));
        // The closing newline keeps "wrote 2" from matching "wrote 20".
        const QByteArray wanted = "wrote " + QByteArray::number(writes) + '\n';
        QByteArray seen;
        // The loop also ends when the writer exits by itself, and the check below then fails with
        // its output.
        while (!seen.contains(wanted) && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(200);
            seen += writer.readAllStandardOutput();
        }
        QVERIFY2(seen.contains(wanted), seen.constData());
        // SIGKILL: no quit, no last write.
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));

        TestPluginHost host;
        Storage::resetForTest(Service);
        runTask(Storage::init());
        const auto stored = ConstantTransferList::getData();
        QVERIFY(stored);
        QCOMPARE(stored->size(), Tasks);
        for (int i = 0; i < Tasks; ++i)
            QCOMPARE(stored->at(i).id, QStringLiteral("task-%1").arg(i));
    }

    // Removes the list, which outlives both processes.
    void cleanupTestCase()
    {
        TestPluginHost host;
        Storage::resetForTest(Service);
        runTask(Storage::init());
        runTask(Storage::remove(ConstantTransferList::Key));
    }
};

KOLVANE_TEST_CLASS(TestTransferListKill)
#include "test_transfer_list_kill.moc"

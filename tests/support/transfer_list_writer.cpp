// A transfer queue that keeps changing its tasks' status, so that its list
// is being written to the credential store at almost every moment, for the
// test that kills a run in the middle of a write.
//
//   transfer_list_writer <credential service> <tasks>
//
// prints "wrote <count>" each time another write of the list has begun, and
// runs until it is killed.

#include "TestPluginHost.h"
#include "TestTasks.h"
#include "provider/TransfersProvider.h"
#include "services/core/Storage.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: transfer_list_writer <credential service> <tasks>\n");
        return 2;
    }
    TestPluginHost host;
    Storage::resetForTest(arguments.at(1));
    runTask(Storage::init());

    TransfersProvider& queue = TransfersProvider::instance();
    QList<TransfersModel> list;
    const int count = arguments.at(2).toInt();
    for (int i = 0; i < count; ++i) {
        TransfersModel task;
        task.id = QStringLiteral("task-%1").arg(i);
        task.orderId = 7;
        task.title = QStringLiteral("%1.jpg").arg(i);
        task.path = QStringLiteral("/pictures/%1.jpg").arg(i);
        task.savePath = task.path;
        task.status = TransfersModel::Paused;
        task.imgSize = 1000;
        task.modifyTime = 1700000000 + i;
        task.isUpload = true;
        task.assetId = task.path;
        list.append(task);
    }
    queue.setFileList(list);

    int reported = 0;
    int next = 0;
    QTimer churn;
    QObject::connect(&churn, &QTimer::timeout, [&] {
        const TransfersProvider::Task task = queue.tasks().value(next++ % count);
        task->status = task->status == TransfersModel::Paused ? TransfersModel::Failed : TransfersModel::Paused;
        task->imgSent = (task->imgSent + 7) % 1000;
        queue.updateData(task);
        if (queue.storeWrites() != reported) {
            reported = queue.storeWrites();
            std::printf("wrote %d\n", reported);
            std::fflush(stdout);
        }
    });
    churn.start(0);
    return QApplication::exec();
}

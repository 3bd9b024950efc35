#include "pages/transferList/TransferListPage.h"

#include "pages/transferList/TransferRowDelegate.h"
#include "pages/transferList/TransferTaskModel.h"
#include "utils/ManageImageUtils.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

using Task = TransfersProvider::Task;

TransferListPage::TransferListPage(QList<int> statusList, QWidget* parent)
    : QWidget(parent)
    , m_statusList(std::move(statusList))
    , m_model(new TransferTaskModel(TransfersProvider::instance(), this))
    , m_filter(new TransferTaskFilter(m_statusList, this))
    , m_delegate(new TransferRowDelegate(this))
    , m_view(new QTableView(this))
{
    setObjectName(QStringLiteral("transferListPage"));
    m_filter->setSourceModel(m_model);
    m_filter->sort(0, Qt::DescendingOrder);

    m_view->setObjectName(QStringLiteral("transferTable"));
    m_view->setModel(m_filter);
    m_view->setItemDelegate(m_delegate);
    m_view->setShowGrid(false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setMouseTracking(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(RowHeight);
    QHeaderView* header = m_view->horizontalHeader();
    header->setFixedHeight(HeaderHeight);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setSectionResizeMode(TransferTaskModel::NameColumn, QHeaderView::Stretch);
    const QList<QPair<int, int>> widths { { TransferTaskModel::TypeColumn, TypeWidth },
        { TransferTaskModel::TimeColumn, TimeWidth }, { TransferTaskModel::StatusColumn, StatusWidth },
        { TransferTaskModel::ActionColumn, ActionWidth } };
    for (const auto& [column, width] : widths) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, width);
    }

    connect(m_delegate, &TransferRowDelegate::buttonClicked, this, [this](const QModelIndex& index, const QString& b) {
        act(index.data(TransferTaskModel::TaskRole).value<Task>(), b);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->addWidget(m_view);
}

Task TransferListPage::taskAt(int row) const
{
    return m_filter->index(row, 0).data(TransferTaskModel::TaskRole).value<Task>();
}

QRect TransferListPage::buttonRect(int row, const QString& button) const
{
    const QModelIndex index = m_filter->index(row, TransferTaskModel::ActionColumn);
    if (!index.isValid())
        return {};
    const QStringList buttons = index.data(TransferTaskModel::ButtonsRole).toStringList();
    for (const auto& [text, rect] :
        TransferRowDelegate::buttonRects(m_view->visualRect(index), buttons, m_view->fontMetrics())) {
        if (text == button)
            return rect;
    }
    return {};
}

void TransferListPage::act(const Task& task, const QString& button)
{
    if (!task)
        return;
    TransfersProvider& queue = TransfersProvider::instance();
    if (button == QStringLiteral("查看")) {
        // The saved local copy (the picked file of an upload, the destination
        // of a download), never a drive path or a server address.
        if (!task->savePath.isEmpty())
            ManageImageUtils::openFolder(this, task->savePath);
    } else if (button == QStringLiteral("恢复到队列")) {
        queue.resumeTaskById(task->id);
    } else if (button == QStringLiteral("移除任务") || button == QStringLiteral("删除记录")) {
        queue.removeTasksById(task->id);
    }
}

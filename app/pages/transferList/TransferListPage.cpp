#include "pages/transferList/TransferListPage.h"

#include "pages/transferList/TransferRowDelegate.h"
#include "pages/transferList/TransferTaskModel.h"
#include "utils/ManageImageUtils.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

using Task = TransfersProvider::Task;

namespace {
// The columns of fixed width beside the name, with their width when there is room.
QList<QPair<int, int>> fixedColumns()
{
    return { { TransferTaskModel::TypeColumn, TransferListPage::TypeWidth },
        { TransferTaskModel::TimeColumn, TransferListPage::TimeWidth },
        { TransferTaskModel::StatusColumn, TransferListPage::StatusWidth },
        { TransferTaskModel::ActionColumn, TransferListPage::ActionWidth } };
}
} // namespace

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
    for (const auto& [column, width] : fixedColumns()) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, width);
    }
    // The columns are fitted to the viewport's width whenever it changes.
    m_view->viewport()->installEventFilter(this);

    // An empty group says so rather than leaving a bare header: the user came
    // here from a link or the side bar and should not wonder whether it failed.
    m_empty = new QLabel(EmptyText, m_view->viewport());
    m_empty->setObjectName(QStringLiteral("transferEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("kind", QStringLiteral("weak"));
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(m_filter, signal, this, &TransferListPage::followEmpty);
    connect(m_filter, &QAbstractItemModel::modelReset, this, &TransferListPage::followEmpty);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &TransferListPage::followEmpty);
    followEmpty();

    connect(m_delegate, &TransferRowDelegate::buttonClicked, this, [this](const QModelIndex& index, const QString& b) {
        act(index.data(TransferTaskModel::TaskRole).value<Task>(), b);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->addWidget(m_view);
}

bool TransferListPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport()) {
        switch (event->type()) {
        case QEvent::Resize:
            fitColumns();
            m_empty->setGeometry(m_view->viewport()->rect());
            break;
        case QEvent::Enter:
        case QEvent::MouseMove:
            // A running task ends while the user aims at a row: the rows
            // would slide under a still pointer, and a click would act on
            // another task. They settle when the pointer leaves.
            m_filter->holdRows(true);
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            m_filter->holdRows(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TransferListPage::fitColumns()
{
    // With room, the fixed columns keep their widths and the name takes the
    // rest. On a narrow page that rest would cut every name after a few
    // characters while the other columns stand half empty: they then give
    // up spare room, each in proportion to its own, until the name has its
    // least width or they have only what their content needs.
    QHeaderView* header = m_view->horizontalHeader();
    const QFontMetrics cells = m_view->fontMetrics();
    const QList<QPair<int, int>> columns = fixedColumns();
    QList<int> spare;
    int preferred = 0;
    int totalSpare = 0;
    for (const auto& [column, width] : columns) {
        const int least = std::max(TransferRowDelegate::leastWidth(column, cells), header->sectionSizeHint(column));
        spare.append(std::max(0, width - least));
        preferred += width;
        totalSpare += spare.last();
    }
    const int nameWanted
        = std::max(NameLeastWidth, TransferRowDelegate::leastWidth(TransferTaskModel::NameColumn, cells));
    const int shortfall = std::clamp(nameWanted - (m_view->viewport()->width() - preferred), 0, totalSpare);
    int spareSoFar = 0;
    int cutSoFar = 0;
    for (int i = 0; i < columns.size(); ++i) {
        spareSoFar += spare[i];
        const int cut = totalSpare == 0 ? 0 : shortfall * spareSoFar / totalSpare - cutSoFar;
        cutSoFar += cut;
        header->resizeSection(columns[i].first, columns[i].second - cut);
    }
}

void TransferListPage::followEmpty() { m_empty->setVisible(m_filter->rowCount() == 0); }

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

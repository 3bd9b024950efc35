#pragma once

#include "app_export.h"
#include "models/order/MovieScriptData.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;
class QStackedLayout;
class HistoryShotCard;
namespace kolvane::views {
class MyProgressIndicator;
class PullToRefresh;
class ReorderableGrid;
} // namespace kolvane::views

// The user's earlier shots, across orders, to take over into a script. Pages
// of 20 load as the grid nears its end; a pull at the top starts over. A click
// marks a shot, a long press removes it from the history, "确认导入" hands the
// marked shots over in list order and "返回" leaves without them. Either asks
// the view's holder to close it (closeRequested).
class APP_EXPORT HistroyScriptWaterfall : public QWidget {
    Q_OBJECT
public:
    using ImportCallback = std::function<void(QList<MovieScriptData>)>;

    static constexpr int PageSize = 20;
    static constexpr qint64 FetchGapMs = 500;
    static constexpr qint64 RefreshGapMs = 1000;
    static inline const QString EmptyText = QStringLiteral("—  宝，暂时没有更多数据了  —");

    explicit HistroyScriptWaterfall(ImportCallback onImport, QWidget* parent = nullptr);

    // Fetches the next page unless one ran less than 500 ms ago, one is
    // running or the history has ended.
    QCoro::Task<> getHistroyScriptWaterfall();
    // Starts over from page 1, unless the last refresh was less than 1000 ms ago.
    void refreshHistroyScriptContent();
    // A long press: asks, then removes the shot from the history.
    QCoro::Task<> removeShot(int index);
    void toggleMark(int index);
    void importMarked();
    void goBack();

    const QList<MovieScriptData>& shots() const { return m_shots; }
    int pageNumber() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    bool isLoading() const { return !m_notLoading; }
    kolvane::views::ReorderableGrid* grid() const { return m_grid; }
    kolvane::views::MyProgressIndicator* emptyView() const { return m_empty; }
    kolvane::views::PullToRefresh* pull() const { return m_pull; }
    HistoryShotCard* card(int index) const;
    QPushButton* importButton() const { return m_import; }
    QPushButton* backButton() const { return m_back; }

Q_SIGNALS:
    void closeRequested();
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> fetch(bool fill);
    void rebuild();
    void onScrolled();
    void fillWhenUnscrollable();

    ImportCallback m_onImport;
    QList<MovieScriptData> m_shots;
    int m_page = 1;
    bool m_hasMore = true;
    bool m_notLoading = true;
    qint64 m_lastRequest = 0;
    qint64 m_lastRefresh = 0;
    quint64 m_generation = 0;

    QStackedLayout* m_stack;
    kolvane::views::ReorderableGrid* m_grid;
    kolvane::views::MyProgressIndicator* m_empty;
    kolvane::views::PullToRefresh* m_pull;
    QWidget* m_bar;
    QPushButton* m_back;
    QPushButton* m_import;
};

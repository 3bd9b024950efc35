#pragma once

#include "app_export.h"
#include "widgets/cardGrid/CardGridPage.h"

#include <QList>
#include <QPoint>

class ContentCardDelegate;
class ContentCardModel;
class ManageContentPageState;
struct ContentWaterfallData;

// The my-works page "/manageContent": a search box, the sort-direction icon
// and the sort label with their menus above a grid of post cards that loads
// page after page as it is scrolled. A click opens the post in the editor; a
// right click or a held press shows the post's figures.
class APP_EXPORT ManageContentPage : public CardGridPage {
    Q_OBJECT
public:
    static constexpr int LongPressMs = 500;

    explicit ManageContentPage(QList<int> statusList, QWidget* parent = nullptr);

    ManageContentPageState* state() const { return m_state; }

    // Pushes "editContent" with the post's id.
    void openPost(int row);
    // The seven lines of a post's figures, and their menu at `globalPos`.
    static QStringList figureLines(const ContentWaterfallData& post);
    QMenu* showFigures(int row, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void openCard(int row) override { openPost(row); }
    bool clickOpens() const override { return !m_longPressShown; }
    void showCardMenu(int row, const QPoint& globalPos) override { showFigures(row, globalPos); }
    int cardCount() const override;
    QSize cellSize(int viewportWidth) const override;
    void setDelegateCellSize(const QSize& cell) override;
    void fillSortFieldMenu(QMenu* menu) override;

private:
    ManageContentPageState* m_state;
    ContentCardModel* m_model = nullptr;
    ContentCardDelegate* m_delegate = nullptr;
    QTimer* m_pressTimer = nullptr;
    QPoint m_pressAt;
    bool m_longPressShown = false;
};

#pragma once

#include "app_export.h"

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QWidget;

namespace kolvane::views {

// Pull-to-refresh for a scrolling view on the desktop: at the top of the view,
// scrolling further up (wheel or touchpad) pulls a ring down from the top
// edge; a pull of `Threshold` wheel units asks for a refresh. The ring is
// drawn in the highlight colour with a 2.5-pixel stroke.
class APP_EXPORT PullToRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int Threshold = 240; // two wheel notches

    // Watches `view`; lives as long as it.
    explicit PullToRefresh(QAbstractScrollArea* view);

    int pulled() const { return m_pulled; }
    bool indicatorShown() const;

Q_SIGNALS:
    void refreshRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPulled(int pulled);

    QPointer<QAbstractScrollArea> m_view;
    // Compared without going through m_view: the viewport's last events come
    // while the area around it is being destroyed, no longer a scroll area.
    QPointer<QWidget> m_viewport;
    QWidget* m_indicator;
    int m_pulled = 0;
};

} // namespace kolvane::views

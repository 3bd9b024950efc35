#pragma once

#include "app_export.h"

#include <QStringList>
#include <QWidget>

namespace kolvane::views {
class NetworkPictureView;
}

// Pictures one per page, side by side: a drag or a sideways scroll turns the
// page. Each is shown whole and centred; the area's height follows the
// picture on the current page. An empty list gives an empty area.
class APP_EXPORT PagedPictureArea : public QWidget {
    Q_OBJECT
public:
    explicit PagedPictureArea(const QStringList& urls, QWidget* parent = nullptr);

    int page() const { return m_page; }
    int pageCount() const { return static_cast<int>(m_urls.size()); }
    void setPage(int page);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList m_urls;
    kolvane::views::NetworkPictureView* m_view = nullptr;
    int m_page = 0;
    int m_pressX = -1;
    int m_wheel = 0;
};

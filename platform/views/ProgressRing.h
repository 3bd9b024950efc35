#pragma once

#include "app_export.h"

#include <QWidget>

class QLabel;

namespace kolvane::views {

// The still 25 × 25 ring shown while a list loads: a grey track with a short
// blue arc starting at the top. It does not move, so it costs no repaints.
class APP_EXPORT MySimpleProgressIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int Side = 25;
    explicit MySimpleProgressIndicator(const QString& text = QString(), QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(Side, Side); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// While loading: the ring, centred, 8 px below the top; otherwise the given
// text ("暂无数据" …) centred in a 40-px row. Never both.
class APP_EXPORT MyProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit MyProgressIndicator(bool isLoading = true, const QString& text = QString(), QWidget* parent = nullptr);

    void setLoading(bool isLoading);
    bool isLoading() const { return m_loading; }
    void setText(const QString& text);
    QString text() const;
    bool ringShown() const;
    bool textShown() const;

private:
    bool m_loading;
    MySimpleProgressIndicator* m_ring;
    QLabel* m_label;
};

} // namespace kolvane::views

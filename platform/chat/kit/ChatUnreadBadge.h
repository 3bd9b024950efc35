#pragma once

#include "app_export.h"

#include <QColor>
#include <QWidget>

namespace kolvane::chat {

// The unread badge: a circle in the badge colour holding the count, 18 × 18, its font
// 13 px less 2 for every character; no text makes a 10 × 10 dot.
class APP_EXPORT ChatUnreadBadge : public QWidget {
    Q_OBJECT
public:
    ChatUnreadBadge(const QString& text, const QColor& colour, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    int fontPixelSize() const { return 13 - 2 * int(m_text.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_colour;
};

} // namespace kolvane::chat

#pragma once

#include "app_export.h"

#include <QMenu>

namespace kolvane::chat {

// The kit's pop-up with a column of items, opened at a click and kept inside the
// window: its top-left corner is (min(x, W − 80), min(y, H − 130)) in window terms.
class APP_EXPORT ChatPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit ChatPopupMenu(QWidget* parent = nullptr);
    static QPoint placement(const QPoint& click, const QSize& window);
    // Opens at `globalClick`, placed within the top-level window of `anchor`.
    void openAt(QWidget* anchor, const QPoint& globalClick);
};

} // namespace kolvane::chat

#pragma once

#include "app_export.h"
#include "chat/screens/CustomISuspensionBeanImpl.h"

#include <QScrollArea>

#include <functional>

// A scrolling list under letter headers (none for "@"). There is no side index on
// the desktop layout, which is the only one the signed-in window allows.
class APP_EXPORT CustomAZListViewContainer : public QScrollArea {
    Q_OBJECT
public:
    using ItemBuilder = std::function<QWidget*(int index)>;

    CustomAZListViewContainer(
        QList<CustomISuspensionBeanImpl> entries, ItemBuilder builder, bool showIndexBar, QWidget* parent = nullptr);

    const QList<CustomISuspensionBeanImpl>& entries() const { return m_entries; }
    // The letters whose headers are shown, in order.
    QStringList headers() const { return m_headers; }

private:
    QList<CustomISuspensionBeanImpl> m_entries;
    QStringList m_headers;
};

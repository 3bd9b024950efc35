#pragma once

#include "app_export.h"

#include <QObject>

// The demonstration count shared by the counter pages; lives for the whole run.
class APP_EXPORT Counter : public QObject {
    Q_OBJECT
public:
    static Counter& instance();

    int count() const { return m_count; }
    void incCount();

    void resetForTest() { m_count = 1; }

Q_SIGNALS:
    void countChanged(int count);

private:
    Counter() = default;
    int m_count = 1;
};

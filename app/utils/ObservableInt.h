#pragma once

#include "app_export.h"

#include <QObject>

// A process-wide integer whose views rebuild when it changes.
class APP_EXPORT ObservableInt : public QObject {
    Q_OBJECT
public:
    explicit ObservableInt(qint64 initial = 0, QObject* parent = nullptr);

    qint64 value() const { return m_value; }
    void setValue(qint64 value);

Q_SIGNALS:
    void changed(qint64 value);

private:
    qint64 m_value;
};

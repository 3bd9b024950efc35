#pragma once

#include "app_export.h"

#include <QObject>
#include <QString>

// A process-wide text whose views rebuild when it changes.
class APP_EXPORT ObservableText : public QObject {
    Q_OBJECT
public:
    explicit ObservableText(QString initial = {}, QObject* parent = nullptr);

    const QString& value() const { return m_value; }
    void setValue(const QString& value);

Q_SIGNALS:
    void changed(const QString& value);

private:
    QString m_value;
};

/*
 * Holds a text and emits changed on every setValue, even for an equal text.
 */
#include "utils/ObservableText.h"

ObservableText::ObservableText(QString initial, QObject* parent) : QObject(parent), m_value(std::move(initial)) {}

void ObservableText::setValue(const QString& value)
{
    m_value = value;
    Q_EMIT changed(m_value);
}

#include "utils/ObservableInt.h"

ObservableInt::ObservableInt(qint64 initial, QObject* parent) : QObject(parent), m_value(initial) {}

void ObservableInt::setValue(qint64 value)
{
    m_value = value;
    // Every write notifies, as the views rebuild on each change signal.
    Q_EMIT changed(m_value);
}

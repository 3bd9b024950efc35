/*
 * Keeps one shared, never deleted counter and signals every increment.
 */
#include "provider/Counter.h"

Counter& Counter::instance()
{
    static Counter* counter = new Counter;
    return *counter;
}

void Counter::incCount()
{
    ++m_count;
    Q_EMIT countChanged(m_count);
}

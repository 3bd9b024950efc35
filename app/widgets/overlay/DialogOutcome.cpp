/*
 * Queues the emission on this object, so destroying it first drops the answer.
 */
#include "widgets/overlay/DialogOutcome.h"

void DialogOutcome::deliverLater(int result)
{
    QMetaObject::invokeMethod(
        this, [this, result] { Q_EMIT delivered(result); }, Qt::QueuedConnection);
}

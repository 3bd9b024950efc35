/*
 * Fixes the text here, so callers give only a parent.
 */
#include "pages/placeholder/SubscribePage.h"

SubscribePage::SubscribePage(QWidget* parent)
    : FixedTextView(QStringLiteral("SubscribePage"), parent)
{
}

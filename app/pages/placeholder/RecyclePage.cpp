/*
 * Only the text differs from the other FixedTextView pages.
 */
#include "pages/placeholder/RecyclePage.h"

RecyclePage::RecyclePage(QWidget* parent)
    : FixedTextView(QStringLiteral("RecyclePage"), parent)
{
}

/*
 * Supplies the centred text and leaves the layout to FixedTextView.
 */
#include "pages/placeholder/RecentlyPlayedPage.h"

RecentlyPlayedPage::RecentlyPlayedPage(QWidget* parent)
    : FixedTextView(QStringLiteral("RecentlyPlayedPage"), parent)
{
}

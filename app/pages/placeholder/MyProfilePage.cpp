/*
 * Hands FixedTextView the one text that this page shows.
 */
#include "pages/placeholder/MyProfilePage.h"

MyProfilePage::MyProfilePage(QWidget* parent)
    : FixedTextView(QStringLiteral("MyProfilePage"), parent)
{
}

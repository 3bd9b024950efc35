/*
 * The text passed on calls this an order page.
 */
#include "pages/placeholder/PasswordPage.h"

PasswordPage::PasswordPage(QWidget* parent)
    : FixedTextView(QStringLiteral("我是一个order页面"), parent)
{
}

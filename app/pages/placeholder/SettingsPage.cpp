/*
 * The text passed on calls this a setting page.
 */
#include "pages/placeholder/SettingsPage.h"

SettingsPage::SettingsPage(QWidget* parent)
    : FixedTextView(QStringLiteral("我是一个setting页面"), parent)
{
}

/*
 * Relies on CounterView for the label, button and updates.
 */
#include "pages/placeholder/PhotoPage.h"

PhotoPage::PhotoPage(QWidget* parent)
    : CounterView(parent)
{
}

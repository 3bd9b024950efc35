/*
 * Passes the parent on and leaves all content to CounterView.
 */
#include "pages/placeholder/FavoritesPage.h"

FavoritesPage::FavoritesPage(QWidget* parent)
    : CounterView(parent)
{
}

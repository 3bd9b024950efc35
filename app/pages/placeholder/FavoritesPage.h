/*
 * A page showing the shared count under CounterView's fixed "PhotoPage--" prefix.
 */
#pragma once

#include "app_export.h"
#include "pages/placeholder/CounterView.h"

class APP_EXPORT FavoritesPage : public CounterView {
    Q_OBJECT
public:
    explicit FavoritesPage(QWidget* parent = nullptr);
};

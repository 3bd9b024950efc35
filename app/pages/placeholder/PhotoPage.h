/*
 * A CounterView under its own type, with no added behaviour.
 */
#pragma once

#include "app_export.h"
#include "pages/placeholder/CounterView.h"

class APP_EXPORT PhotoPage : public CounterView {
    Q_OBJECT
public:
    explicit PhotoPage(QWidget* parent = nullptr);
};

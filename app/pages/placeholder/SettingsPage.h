/*
 * A fixed text page that offers no controls to change.
 */
#pragma once

#include "app_export.h"
#include "pages/placeholder/FixedTextView.h"

class APP_EXPORT SettingsPage : public FixedTextView {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
};

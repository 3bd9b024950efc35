/*
 * A page that shows its own class name as text.
 */
#pragma once

#include "app_export.h"
#include "pages/placeholder/FixedTextView.h"

class APP_EXPORT MyProfilePage : public FixedTextView {
    Q_OBJECT
public:
    explicit MyProfilePage(QWidget* parent = nullptr);
};

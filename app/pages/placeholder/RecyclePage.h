/*
 * A page with one centred text, set at construction.
 */
#pragma once

#include "app_export.h"
#include "pages/placeholder/FixedTextView.h"

class APP_EXPORT RecyclePage : public FixedTextView {
    Q_OBJECT
public:
    explicit RecyclePage(QWidget* parent = nullptr);
};

/*
 * A fixed text page; the constructor alone chooses its wording.
 */
#pragma once

#include "app_export.h"
#include "pages/placeholder/FixedTextView.h"

class APP_EXPORT PasswordPage : public FixedTextView {
    Q_OBJECT
public:
    explicit PasswordPage(QWidget* parent = nullptr);
};

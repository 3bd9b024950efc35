/*
 * A page body whose only content is one fixed text.
 */
#pragma once

#include "app_export.h"
#include "pages/placeholder/FixedTextView.h"

class APP_EXPORT SubscribePage : public FixedTextView {
    Q_OBJECT
public:
    explicit SubscribePage(QWidget* parent = nullptr);
};

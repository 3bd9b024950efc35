/*
 * A fixed text page without state beyond its base class.
 */
#pragma once

#include "app_export.h"
#include "pages/placeholder/FixedTextView.h"

class APP_EXPORT RecentlyPlayedPage : public FixedTextView {
    Q_OBJECT
public:
    explicit RecentlyPlayedPage(QWidget* parent = nullptr);
};

#pragma once

#include "app_export.h"

#include <QWidget>

class CustomStickerPackageData;
class DefaultThemeData;
class LocalSetting;

// The root of every screen, one for the run: it owns the app-wide state
// objects and hosts the router's pages. The window is opaque on Linux (no
// translucent effect there), so the dark background is drawn in full.
class APP_EXPORT MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr);
    ~MyApp() override;

    // The root view of the run, while it exists.
    static MyApp* instance();

    DefaultThemeData& defaultThemeData() const { return *m_theme; }
    LocalSetting& localSetting() const { return *m_localSetting; }
    CustomStickerPackageData& customStickerPackageData() const { return *m_stickers; }

    // Binds the router to this view and opens the first location.
    void build();

private:
    DefaultThemeData* m_theme;
    LocalSetting* m_localSetting;
    CustomStickerPackageData* m_stickers;
};

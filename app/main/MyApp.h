#pragma once

#include "app_export.h"
#include "main/AppTheme.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

class CustomStickerPackageData;
class DefaultThemeData;
class LocalSetting;

// The root of every screen, one for the run: it owns the app-wide state
// objects, holds the two themes and hosts the router's pages below the
// overlays (toasts, notices, dialogs). The window is opaque on Linux (no
// translucent effect there), so the dark background is drawn in full.
class APP_EXPORT MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget* parent = nullptr, AppTheme::Appearance appearance = AppTheme::Appearance::Light);
    ~MyApp() override;

    // The root view of the run, while it exists.
    static MyApp* instance();

    DefaultThemeData& defaultThemeData() const { return *m_theme; }
    LocalSetting& localSetting() const { return *m_localSetting; }
    CustomStickerPackageData& customStickerPackageData() const { return *m_stickers; }

    // The theme for each system appearance, and the one in use; the one in
    // use is the application's palette, style sheet and font while this
    // view lives.
    const AppTheme& themeFor(AppTheme::Appearance appearance) const;
    const AppTheme& theme() const { return themeFor(m_appearance); }
    void setAppearance(AppTheme::Appearance appearance);

    // Where the router shows pages: below every overlay, whatever page it raises.
    QWidget* pageArea() const { return m_pageArea; }

    // Binds the router to this view and opens the first location.
    void build();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    DefaultThemeData* m_theme;
    LocalSetting* m_localSetting;
    CustomStickerPackageData* m_stickers;
    AppTheme m_lightTheme;
    AppTheme m_darkTheme;
    AppTheme::Appearance m_appearance;
    QWidget* m_pageArea;
    // What the application looked like before this view, restored when it goes.
    QPalette m_previousPalette;
    QFont m_previousFont;
    QString m_previousStyleSheet;
};

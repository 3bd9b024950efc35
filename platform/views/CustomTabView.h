#pragma once

#include "app_export.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class QHBoxLayout;

namespace kolvane::views {

class TabStrip;

// The tab view of the order pictures page: a 34-px strip of tab headers with a
// footer at its right end, a 1-px line, and the selected tab's page below.
//
// The view never changes the selected index by itself: a click or a shortcut
// only emits `changed`, and the owner answers with `setCurrentIndex`. Tabs are
// neither closed, added nor reordered; the keys that would do so are taken and
// do nothing, so they cannot reach an enclosing page either.
class APP_EXPORT CustomTabView : public QWidget {
    Q_OBJECT
public:
    enum class TabWidthBehavior { equal, sizeToContent, compact };
    Q_ENUM(TabWidthBehavior)
    enum class CloseButtonVisibilityMode { never, always, onHover };
    Q_ENUM(CloseButtonVisibilityMode)

    struct Tab {
        QString text;
        QWidget* body = nullptr; // the view takes ownership
    };

    static constexpr int StripHeight = 34;
    static constexpr int FooterGap = 12;
    static constexpr int ScrollAnimationMs = 100;

    explicit CustomTabView(QWidget* parent = nullptr);
    ~CustomTabView() override;

    void setTabs(const QList<Tab>& tabs);
    // The parent to make a tab's body with: a body made there is not moved
    // again when the tabs are set, which would restyle everything inside it.
    QWidget* bodyParent() const;
    int count() const;
    QWidget* body(int index) const;
    void setTabText(int index, const QString& text);
    QString tabText(int index) const;

    void setCurrentIndex(int index);
    int currentIndex() const { return m_currentIndex; }

    // A view at the strip's right end (the view takes ownership); nullptr removes it.
    // A footer made with this view as its parent is not moved.
    void setFooter(QWidget* footer);
    QWidget* footer() const { return m_footer; }

    void setTabWidthBounds(int minTabWidth, int maxTabWidth);
    void setTabWidthBehavior(TabWidthBehavior behavior);
    void setCloseButtonVisibility(CloseButtonVisibilityMode mode) { m_closeMode = mode; }
    CloseButtonVisibilityMode closeButtonVisibility() const { return m_closeMode; }

    // What a user sees of the strip, for the views and tests that read it.
    qreal tabWidth() const;
    QRect headerRect(int index) const; // in this view's coordinates
    bool scrollButtonsShown() const;
    bool backwardEnabled() const;
    bool forwardEnabled() const;
    qreal scrollOffset() const;
    qreal maxScrollOffset() const;
    bool dividerShown(int index) const;
    bool bodyShown() const;
    QToolButton* backwardButton() const { return m_backward; }
    QToolButton* forwardButton() const { return m_forward; }

    // A close request (middle click, Ctrl+W, Ctrl+F4): tabs are never closed here.
    void close(int index);

signals:
    // The user selected the tab at `index` (a click or Ctrl+1 … Ctrl+9).
    void changed(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TabStrip;
    void relayout();
    void scrollByTabs(int tabs, bool animated);
    void scrollTo(qreal offset, bool animated);
    void ensureCurrentVisible();
    void selectByShortcut(int position);
    void updateButtons();

    QList<QString> m_texts;
    int m_currentIndex = 0;
    int m_minTabWidth = 80;
    int m_maxTabWidth = 240;
    TabWidthBehavior m_widthBehavior = TabWidthBehavior::equal;
    CloseButtonVisibilityMode m_closeMode = CloseButtonVisibilityMode::never;
    qreal m_tabWidth = 0;
    qreal m_offset = 0;

    TabStrip* m_strip = nullptr;
    QToolButton* m_backward = nullptr;
    QToolButton* m_forward = nullptr;
    QWidget* m_stripRow = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    QPointer<QWidget> m_footer;
    QWidget* m_line = nullptr;
    QStackedWidget* m_stack = nullptr;
    QVariantAnimation* m_scroll = nullptr;
};

} // namespace kolvane::views

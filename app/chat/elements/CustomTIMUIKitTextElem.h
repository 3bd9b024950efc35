#pragma once

#include "app_export.h"
#include "chat/elements/JumpBlink.h"
#include "platform/chat/ChatMessage.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

// The bubble of a plain text message: the theme's own or others' colour, a
// sharp corner on the sender's side, at most 0.7 of the window wide; web
// addresses in the text are links (opened over http or https only). A jump
// that lands here blinks it orange four times in 2.1 s.
class APP_EXPORT CustomTIMUIKitTextElem : public QWidget {
    Q_OBJECT
public:
    static inline const QColor JumpHighlight = QColor(0xF5, 0xA6, 0x23);

    CustomTIMUIKitTextElem(const kolvane::chat::ChatMessage& message, bool isSelf, bool isShowJump,
        std::function<void()> clearJump, QWidget* parent = nullptr);

    QColor backgroundColor() const;
    bool isHighlighted() const { return m_jump->isLit(); }
    bool isBlinking() const { return m_jump->isRunning(); }
    QString text() const;
    void setShowJump(bool isShowJump);
    // The widest the bubble may grow; short texts stay on one line within it.
    void setMaximumBubbleWidth(int width);
    // The theme's bubble colour for own or others' messages, with its fallbacks.
    static QColor bubbleColor(bool isSelf);
    // The text as rich text: escaped, with http(s) addresses made into links
    // drawn in `linkColor(background)`.
    static QString linkified(const QString& text, const QColor& background = QColor());
    // A link colour that reads on the bubble (contrast of at least 4.5).
    static constexpr double MinimumLinkContrast = 4.5;
    static QColor linkColor(const QColor& background);
    // `colour`, or, where it drowns in `background`, moved towards white or
    // black (whichever the background is farther from) until it reads as text.
    static QColor readableOn(const QColor& colour, const QColor& background);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kolvane::chat::ChatMessage m_message;
    bool m_isSelf;
    JumpBlink* m_jump = nullptr;
    QLabel* m_text = nullptr;
    QString m_measuredText;
    int m_widestLine = 0;
};

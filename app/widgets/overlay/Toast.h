#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

// A white card that slides in from the top of the window, stays for its
// display time and closes by itself; it may carry one link-like action. A
// message longer than one line is more than a glance can read: it stays,
// with its text selectable, until the user closes it.
class APP_EXPORT Toast : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Error, Success };

    static constexpr int EntranceMs = 500;
    static constexpr int ErrorDisplayMs = 1500;
    static constexpr int TransferDisplayMs = 10000;
    // The chat's own notices (showChatToast), which are not cards of this kind.
    static constexpr int ChatDisplayMs = 2000;

    Toast(QWidget* host, Kind kind, const QString& text, int displayMs, const QString& actionText = {},
        std::function<void()> action = {});

    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    QString actionText() const { return m_actionText; }
    int displayMs() const { return m_displayMs; }
    bool isDismissed() const { return m_dismissed; }
    bool staysUntilDismissed() const { return m_staysUntilDismissed; }

    // Runs the action, as a click on its link does, and closes the toast.
    void triggerAction();
    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Kind m_kind;
    QString m_text;
    QString m_actionText;
    int m_displayMs;
    std::function<void()> m_action;
    bool m_dismissed = false;
    bool m_staysUntilDismissed = false;
};

#pragma once

#include "app_export.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace kolvane::chat {

// The kit's wide pop-up window: a title, a view, "取消" and a submit button, sized as
// a share of the window it opens over. Submitting calls the handler and closes it.
// It is window-modal without a nested event loop and deletes itself when closed.
class APP_EXPORT ChatWidePopup : public QDialog {
    Q_OBJECT
public:
    ChatWidePopup(QWidget* over, const QString& title, QWidget* content, const QString& submitLabel, double widthShare,
        double heightShare);

    void setSubmitHandler(std::function<void()> handler) { m_onSubmit = std::move(handler); }
    QPushButton* submitButton() const { return m_submit; }
    void submit();

private:
    QPushButton* m_submit = nullptr;
    std::function<void()> m_onSubmit;
};

} // namespace kolvane::chat

#pragma once

#include "app_export.h"
#include "services/core/HttpsClient.h"

#include <QCoroTask>
#include <QSize>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The page of "/login": a phone number and either a texted code or a
// password. A successful sign-in stores the session, reports the device,
// restarts the chat service, opens the next page and enlarges the window.
class APP_EXPORT LoginPage : public QWidget {
    Q_OBJECT
public:
    enum class Form { Code, Password };

    static constexpr int CountdownSeconds = 60;
    static constexpr int TickMs = 1000;
    static constexpr int PhoneLength = 11;
    // Lets the page leave the screen before the window grows.
    static constexpr int ResizePauseMs = 50;
    static inline const QSize SignedInSize { 1000, 600 };
    static inline const QString CodeLoginPath = QStringLiteral("/mobileapp/user/pass/post_verify_code");
    static inline const QString PasswordLoginPath = QStringLiteral("/mobileapp/user/pass/post_login_password");

    explicit LoginPage(QWidget* parent = nullptr);

    const QString& phone() const { return m_phone; }
    const QString& code() const { return m_code; }
    const QString& password() const { return m_password; }
    bool canSend() const { return m_canSend; }
    int countdown() const { return m_countdown; }
    Form form() const { return m_form; }
    bool isSigningIn() const { return m_signingIn; }

    QLineEdit* phoneField() const { return m_phoneField; }
    QLineEdit* codeField() const { return m_codeField; }
    QLineEdit* passwordField() const { return m_passwordField; }
    QPushButton* sendButton() const { return m_sendButton; }
    QPushButton* loginButton() const { return m_loginButton; }
    // "密码登录" / "验证码登录": switches to the other form.
    QPushButton* switchLink() const { return m_switchLink; }
    // Always "验证码登录".
    QPushButton* codeFormLink() const { return m_codeFormLink; }

    // Puts the number of the last code request into the phone field.
    QCoro::Task<> getLocalPhone();
    // The send button: phone check, puzzle, request, countdown.
    QCoro::Task<> requestCode();
    // Starts the resend countdown.
    void _showTimer();
    QCoro::Task<> _doCodeLogin(QWidget* context);
    QCoro::Task<> _doPasswordLogin(QWidget* context);
    void setForm(Form form);

private:
    QCoro::Task<> signIn(Form form, QWidget* context);
    void scheduleTick();
    void tick();
    void refresh();

    QString m_phone;
    QString m_code;
    QString m_password;
    bool m_canSend = true;
    int m_countdown = CountdownSeconds;
    Form m_form = Form::Code;
    bool m_signingIn = false;
    bool m_countdownRunning = false;
    HttpsClient m_client;

    QLabel* m_title = nullptr;
    QLineEdit* m_phoneField = nullptr;
    QLineEdit* m_codeField = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QPushButton* m_sendButton = nullptr;
    QPushButton* m_loginButton = nullptr;
    QPushButton* m_switchLink = nullptr;
    QPushButton* m_codeFormLink = nullptr;
};

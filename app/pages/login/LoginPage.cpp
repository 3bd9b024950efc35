/*
 * Signs a user in by phone number with either a texted code or a password, both in one form whose
 * visible field changes. Edits are copied from the fields into members, and refresh derives the
 * links, the send button and the login button from the members, so code that changes state calls
 * it afterwards. Both forms end in signIn, which posts the credentials, checks the reply and hands
 * over to completeSignIn, a free function that can go on after the page is deleted. The countdown
 * for sending another code runs beside this as a chain of single timers.
 */
#include "pages/login/LoginPage.h"

#include "models/common/ResponseEnvelope.h"
#include "platform/json/JsonText.h"
#include "router/Router.h"
#include "services/core/ConstantPhoneService.h"
#include "services/core/ConstantUserId.h"
#include "services/core/InitAfterLogin.h"
#include "services/core/PassService.h"
#include "services/core/TokenService.h"
#include "services/core/UploadLoginDeviceServe.h"
#include "services/core/WindowService.h"
#include "widgets/CharacterFilter.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/overlay/OverlayTimer.h"

#include <QCoroTimer>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <chrono>

using nlohmann::ordered_json;

namespace {
const QString SendText = QStringLiteral("发送验证码");
const QString ResendSuffix = QStringLiteral("秒后重发");
const QString PasswordLoginText = QStringLiteral("密码登录");
const QString CodeLoginText = QStringLiteral("验证码登录");

QPushButton* link(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("kind", "link");
    return button;
}

QLineEdit* outlinedField(const QString& name, const QString& hint, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(44);

    return field;
}

// The two forms differ only in the name of the second key, "code" or "password". ordered_json
// keeps insertion order, so the phone comes first.
ordered_json signInBody(const QString& phone, const char* secretKey, const QString& secret)
{
    ordered_json body = ordered_json::object();
    body["phone"] = phone.toStdString();
    body[secretKey] = secret.toStdString();
    return body;
}

// A user id is a positive integer (0 stands for nobody).
std::optional<qint64> userIdOf(const ordered_json& data)
{
    const std::optional<qint64> id = JsonText::integer<qint64>(data);
    return id && *id > 0 ? id : std::nullopt;
}

// The type is tested first, because get<std::string> throws on a value that is not a string. An
// empty string counts as no token.
std::optional<QString> tokenOf(const ordered_json& exdata)
{
    if (!exdata.is_string() || exdata.get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(exdata.get<std::string>());
}

// Runs after the page has been left behind: nothing here may touch it.
QCoro::Task<> completeSignIn(qint64 userId, QString token, LoginPage::Form form)
{
    // The form decides two things here: the password form writes progress to the log and ends on
    // "manageOrder", the code form stays silent and ends on "file".
    const bool byPassword = form == LoginPage::Form::Password;
    // The steps run strictly in turn: the token and the user id are stored before the device
    // report and the initialisation start, and the route changes only after all of them.
    co_await TokenService::setData(token);
    if (byPassword)
        qDebug().noquote() << "token存储正常";
    co_await ConstantUserId::setData(userId);
    if (byPassword)
        qDebug().noquote() << "userId存储正常";
    // A failed report does not stop the sign-in; the result goes no further than the log line.
    const bool reported = co_await UploadLoginDeviceServe::call();
    if (byPassword)
        qDebug().noquote() << (reported ? QStringLiteral("设备信息上传正常") : QStringLiteral("设备信息上传失败"));
    co_await InitAfterLogin::init(userId);
    if (byPassword)
        qDebug().noquote() << "初始化正常";
    router().go(byPassword ? QStringLiteral("manageOrder") : QStringLiteral("file"));
    // The window is resized and shown after a pause that follows the route change.
    co_await QCoro::sleepFor(std::chrono::milliseconds(LoginPage::ResizePauseMs));
    co_await WindowService::resizeFixedMinimum(LoginPage::SignedInSize);
    co_await WindowService::show();
}
} // namespace

LoginPage::LoginPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loginPage"));

    auto* column = new QWidget(this);
    column->setFixedSize(400, 400);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setSpacing(16);

    m_title = new QLabel(QStringLiteral("Ostrela"), column);
    m_title->setObjectName(QStringLiteral("loginTitle"));
    QFont titleFont(QStringLiteral("GenJyuuGothic"));
    titleFont.setPixelSize(30);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    rows->addWidget(m_title);

    m_phoneField = outlinedField(QStringLiteral("phoneField"), QStringLiteral("手机号"), column);
    // A mobile number has 11 digits: a twelfth typed or pasted is not taken.
    auto* phoneDigits = new CharacterFilter(QRegularExpression(QStringLiteral("[^0-9]")), m_phoneField);
    phoneDigits->setMaxLength(PhoneLength);
    m_phoneField->setValidator(phoneDigits);
    // m_phone follows the field on every change, also when code sets the text, so requestCode and
    // signIn read the member and not the widget.
    connect(m_phoneField, &QLineEdit::textChanged, this, [this](const QString& text) { m_phone = text; });
    rows->addWidget(m_phoneField);

    m_passwordField = outlinedField(QStringLiteral("passwordField"), QStringLiteral("密码"), column);
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setValidator(
        new CharacterFilter(QRegularExpression(QStringLiteral("[^a-zA-Z0-9]")), m_passwordField));
    connect(m_passwordField, &QLineEdit::textChanged, this, [this](const QString& text) { m_password = text; });
    rows->addWidget(m_passwordField);

    m_codeField = outlinedField(QStringLiteral("codeField"), QStringLiteral("验证码"), column);
    connect(m_codeField, &QLineEdit::textChanged, this, [this](const QString& text) { m_code = text; });
    // The send button lies over the right end of the code field.
    auto* inField = new QHBoxLayout(m_codeField);
    inField->setContentsMargins(0, 0, 6, 0);
    inField->addStretch();
    m_sendButton = link(QStringLiteral("sendCodeButton"), m_codeField);
    m_sendButton->setFixedWidth(96);
    inField->addWidget(m_sendButton);
    // Keeps typed text from running underneath the send button.
    m_codeField->setTextMargins(0, 0, 100, 0);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { requestCode(); });
    rows->addWidget(m_codeField);

    m_loginButton = new QPushButton(QStringLiteral("登录"), column);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setMinimumHeight(40);
    // The form is looked up at the time of the click, so one button serves both. The returned task
    // is dropped: a QCoro task starts at once and runs on without being awaited.
    connect(m_loginButton, &QPushButton::clicked, this, [this] {
        if (m_form == Form::Code)
            _doCodeLogin(this);
        else
            _doPasswordLogin(this);
    });
    rows->addWidget(m_loginButton);

    auto* links = new QHBoxLayout;
    links->addStretch();
    m_switchLink = link(QStringLiteral("switchFormLink"), column);
    connect(m_switchLink, &QPushButton::clicked, this,
        [this] { setForm(m_form == Form::Code ? Form::Password : Form::Code); });
    links->addWidget(m_switchLink);
    links->addWidget(new QLabel(QStringLiteral(" | "), column));
    m_codeFormLink = link(QStringLiteral("codeFormLink"), column);
    m_codeFormLink->setText(CodeLoginText);
    connect(m_codeFormLink, &QPushButton::clicked, this, [this] { setForm(Form::Code); });
    links->addWidget(m_codeFormLink);
    links->addStretch();
    rows->addLayout(links);
    rows->addStretch();

    // No margins of its own: the form is as wide as the small window and
    // stands in its middle.
    auto* centred = new QGridLayout(this);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(column, 0, 0, Qt::AlignCenter);

    // Comes after all the widgets are made, since refresh uses the fields, the link and both
    // buttons without null checks.
    refresh();
    getLocalPhone();
}

// Fills in the number stored earlier. The constructor does not wait for it, so the form can be on
// screen before the number arrives; with nothing stored, the field is left as it is.
QCoro::Task<> LoginPage::getLocalPhone()
{
    QPointer<LoginPage> self(this);
    const std::optional<QString> stored = co_await ConstantPhoneService::getData();
    if (!self || !stored)
        co_return;
    qDebug().noquote() << QStringLiteral("phone是") + *stored;
    m_phone = *stored;
    m_phoneField->setText(*stored);
}

QCoro::Task<> LoginPage::requestCode()
{
    // Checking the length is enough for typed input, as the field's filter already removes
    // anything but digits.
    if (m_phone.size() != PhoneLength) {
        showErrorToast(this, QStringLiteral("请输入正确的手机号"));
        co_return;
    }
    // Stored before the code is requested, so the number is remembered even if sending fails.
    ConstantPhoneService::setData(m_phone);
    QPointer<LoginPage> self(this);
    const bool sent = co_await PassService::sendCode(this, m_phone);
    // The countdown starts only after a successful send; after a failure the button stays enabled
    // for another try.
    if (self && sent)
        _showTimer();
}

void LoginPage::_showTimer()
{
    m_canSend = false;
    m_countdown = CountdownSeconds;
    refresh();
    // Only one chain of ticks may run. A second one would lower the same counter too and make the
    // seconds pass twice as fast; a call during a countdown just sets the counter back to its
    // start.
    if (!m_countdownRunning) {
        m_countdownRunning = true;
        scheduleTick();
    }
}

void LoginPage::scheduleTick()
{
    // The countdown dies with the page: a tick whose page is gone never runs.
    OverlayTimer::after(this, TickMs, [this] { tick(); });
}

// Each tick schedules the next until the counter reaches zero. From 2 it goes to 1, shows "1秒后重发"
// and schedules again; the next tick reaches 0, ends the chain, enables the button and resets the
// counter, so "0秒后重发" is never shown.
void LoginPage::tick()
{
    --m_countdown;
    if (m_countdown <= 0) {
        m_countdownRunning = false;
        m_canSend = true;
        m_countdown = CountdownSeconds;
    } else {
        scheduleTick();
    }
    refresh();
}

void LoginPage::setForm(Form form)
{
    m_form = form;
    refresh();
}

// The switch link names the form it leads to, not the one in view. Hidden fields keep their text,
// so switching back and forth loses no input.
void LoginPage::refresh()
{
    const bool codeForm = m_form == Form::Code;
    m_codeField->setVisible(codeForm);
    m_passwordField->setVisible(!codeForm);
    m_switchLink->setText(codeForm ? PasswordLoginText : CodeLoginText);
    m_sendButton->setText(m_canSend ? SendText : QString::number(m_countdown) + ResendSuffix);
    m_sendButton->setEnabled(m_canSend);
    m_loginButton->setEnabled(!m_signingIn);
}

QCoro::Task<> LoginPage::_doCodeLogin(QWidget* context) { co_await signIn(Form::Code, context); }

QCoro::Task<> LoginPage::_doPasswordLogin(QWidget* context) { co_await signIn(Form::Password, context); }

QCoro::Task<> LoginPage::signIn(Form form, QWidget* context)
{
    // One sign-in at a time: a second press would store a second session and
    // open the next page twice.
    if (m_signingIn)
        co_return;
    // Set before the first co_await, so a second press that arrives while the request is pending
    // already finds it true.
    m_signingIn = true;
    refresh();
    const bool byCode = form == Form::Code;
    // The credentials are copied before the request goes out; edits made while it is pending do
    // not change it.
    const ordered_json body
        = byCode ? signInBody(m_phone, "code", m_code) : signInBody(m_phone, "password", m_password);
    QPointer<LoginPage> self(this);
    QPointer<QWidget> where(context);
    const std::optional<ResponseEnvelope> reply
        = ResponseEnvelope::read(co_await m_client.post(byCode ? CodeLoginPath : PasswordLoginPath, body));
    // If the page was deleted during the request, the reply is dropped and no session is stored.
    if (!self)
        co_return;

    std::optional<qint64> userId;
    std::optional<QString> token;
    if (reply && reply->ok()) {
        userId = userIdOf(reply->data);
        token = tokenOf(reply->exdata);
    }
    // Both values are required: an ok reply with a token but a user id of 0 is treated as a failed
    // sign-in.
    if (!userId || !token) {
        // Cleared on failure so that the button works again for another try.
        m_signingIn = false;
        refresh();
        if (where)
            showErrorToast(where, reply ? reply->message : ResponseEnvelope::NoReplyMessage);
        co_return;
    }
    // m_signingIn stays true on this path, which keeps the button disabled while the session is
    // stored and the next page opens. The page may be deleted during this await, so nothing after
    // it may use a member.
    co_await completeSignIn(*userId, *token, form);
}

#include "chat/startup/InitTxim.h"

#include "chat/startup/ToastUtils.h"
#include "chat/startup/TximListener.h"
#include "chat/state/LoginUserInfo.h"
#include "models/common/ResponseEnvelope.h"
#include "models/init/UserSigModel.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "platform/files/PrivateTempFolder.h"
#include "services/core/ConstConfig.h"
#include "services/core/ConstantUserId.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/ServiceNotifier.h"
#include "services/core/TokenService.h"

#include <QCoroTimer>
#include <QDebug>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <chrono>

using namespace kolvane::chat;
using Json = nlohmann::ordered_json;

namespace {
// Constant-initialised: the router sets it while the library loads.
InitTxim::SignOut chatSignOut = nullptr;
InitTxim::SignedIn chatSignedIn = nullptr;

QList<int>& signatureRetryDelays()
{
    static QList<int> delays { 1000, 2000, 4000, 8000, 16000, 30000 };
    return delays;
}

// Counts the start-ups of the run: a later one ends the retries of an earlier one.
quint64 startUps = 0;

bool sessionOf(qint64 userId)
{
    return GlobalData::token && !GlobalData::token->isEmpty() && GlobalData::userId == userId && userId != 0;
}

void toastTranslated(const QString& text) { ToastUtils::toast(ChatTranslation::tr(text)); }
// The chat service describes most failures in English, which the user cannot
// read: such a description counts as none (its words are in the console line).
bool hasChinese(const QString& text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

// Kept out of the coroutine: g++ 12 mishandles braced initialisers there.
Json userSigQuery(qint64 userId)
{
    Json query = Json::object();
    query["user_id"] = InitTxim::chatUserId(userId).toStdString();
    return query;
}

QCoro::Task<> signIn(qint64 userId, QString userSig)
{
    auto signingIn = ChatKitCore::instance().login(InitTxim::chatUserId(userId), userSig);
    const ChatResult<> signedIn = co_await signingIn;
    if (signedIn.ok() && chatSignedIn && GlobalData::userId == userId)
        chatSignedIn(userId);
}

void startChatSignIn(qint64 userId, const QString& userSig)
{
    // Not awaited: a refusal arrives later through the error report.
    signIn(userId, userSig);
}
} // namespace

QCoro::Task<> InitTxim::initIMSDKAndAddIMListeners()
{
    // Chat files the user opened stay until the run quits; a run ended by a
    // signal never gets there, so what no running client holds goes now.
    static const bool swept = (PrivateTempFolder::sweepLeftovers(), true);
    Q_UNUSED(swept);

    // The kit's own theme only until the app has chosen one: a sign-in later in
    // the run starts the chat again, and the reader's colours stay as they were.
    if (!ChatThemeModel::instance().hasChosenTheme())
        ChatThemeModel::instance().selectBuiltInDarkTheme();

    const quint64 startUp = ++startUps;
    QString userSig;
    bool unreachable = false;
    if (GlobalData::userId >= 1) {
        const Signature fetched = co_await fetchUserSig();
        userSig = fetched.sig.value_or(QString());
        unreachable = fetched.unreachable;
    }

    if (m_isInitialized)
        co_return;

    ChatKitCore& kit = ChatKitCore::instance();
    const bool initialised = co_await kit.init(
        ConstConfig::TximAppId, &TximListener::instance(), &InitTxim::onErrorReport, &InitTxim::getLoginUserInfo);
    if (!initialised) {
        toastTranslated(InitFailedText);
        co_return;
    }

    if (GlobalData::token && !GlobalData::token->isEmpty() && GlobalData::userId != 0) {
        if (unreachable)
            signInWhenReachable(startUp, GlobalData::userId);
        else
            startChatSignIn(GlobalData::userId, userSig);
        co_await kit.sdk().getLoginUser();
        TximListener::instance().installOnce();
    }
    m_isInitialized = true;
}

QCoro::Task<std::optional<QString>> InitTxim::getUserSig()
{
    const Signature fetched = co_await fetchUserSig();
    co_return fetched.sig;
}

QCoro::Task<InitTxim::Signature> InitTxim::fetchUserSig()
{
    const quint64 session = TokenService::sessionEnds();
    const qint64 userId = co_await ConstantUserId::getData();
    HttpsClient client;
    const std::optional<Json> raw = co_await client.get(UserSigPath, userSigQuery(userId));
    const std::optional<ResponseEnvelope> reply = ResponseEnvelope::read(raw);
    if (!reply || !reply->ok()) {
        qInfo().noquote() << QStringLiteral("Failed to get user sig");
        co_return Signature { std::nullopt, !reply };
    }
    co_await TokenService::renewData(reply->token, session);
    try {
        co_return Signature { UserSigModel::fromJson(*raw).data.sig, false };
    } catch (const std::exception& e) {
        qInfo().noquote() << QStringLiteral("Failed to get user sig: ") + QString::fromUtf8(e.what());
    }
    co_return Signature {};
}

void InitTxim::setSignatureRetryDelaysMs(QList<int> delays) { signatureRetryDelays() = std::move(delays); }

QCoro::Task<> InitTxim::signInWhenReachable(quint64 startUp, qint64 userId)
{
    for (int attempt = 0;; ++attempt) {
        const QList<int>& delays = signatureRetryDelays();
        const int base = delays.isEmpty() ? 30000 : delays.value(std::min<int>(attempt, int(delays.size()) - 1));
        const double spread = 1.0 + 0.2 * (2.0 * QRandomGenerator::global()->generateDouble() - 1.0);
        const std::chrono::milliseconds wait(std::max(0, int(base * spread)));
        co_await QCoro::sleepFor(wait);
        if (startUp != startUps || !sessionOf(userId))
            co_return;
        const Signature fetched = co_await fetchUserSig();
        if (startUp != startUps || !sessionOf(userId))
            co_return;
        if (!fetched.unreachable) {
            // A refusal signs in with no signature, as at start-up: the chat service's no is reported then.
            startChatSignIn(userId, fetched.sig.value_or(QString()));
            co_return;
        }
    }
}

QCoro::Task<> InitTxim::onKickedOffline()
{
    ServiceNotifier::notify(nullptr, ServiceNotifier::Kind::Error, ChatTranslation::tr(KickedOfflineText));
    // Not awaited: the chat event that brought us here must not wait on it.
    if (chatSignOut)
        chatSignOut();
    co_return;
}

QCoro::Task<> InitTxim::getLoginUserInfo()
{
    ChatSdk& sdk = ChatKitCore::instance().sdk();
    const ChatResult<QString> me = co_await sdk.getLoginUser();
    if (!me.ok())
        co_return;
    QStringList ids;
    ids.append(me.data);
    const ChatResult<QList<ChatUserInfo>> profiles = co_await sdk.getUsersInfo(ids);
    if (!profiles.ok() || profiles.data.isEmpty())
        co_return;
    if (const auto user = LoginUserInfo::registered())
        user->setLoginUserInfo(profiles.data.first());
}

void InitTxim::onErrorReport(const ChatErrorReport& report)
{
    switch (report.kind) {
    case ChatErrorKind::Information:
        if (report.infoRecommendText && !report.infoRecommendText->isEmpty())
            toastTranslated(*report.infoRecommendText);
        return;
    case ChatErrorKind::InterfaceError: {
        qInfo().noquote() << QStringLiteral("Error from TUIKit: ") + report.errorText.value_or(QStringLiteral("null"))
                + QStringLiteral(", Code: ") + QString::number(report.code);
        if (report.code == 10004 && report.errorText
            && report.errorText->contains(QStringLiteral("not support @all"))) {
            toastTranslated(QStringLiteral("当前群组不支持@全体成员"));
            return;
        }
        if (report.code == -4 || report.code == -1)
            return;
        const QString text = report.errorText ? ChatTranslation::tr(*report.errorText) : QString();
        ToastUtils::toast(hasChinese(text) ? text : QString::number(report.code));
        return;
    }
    case ChatErrorKind::Internal:
        qInfo().noquote() << report.stackTrace;
        return;
    }
}

void InitTxim::setSignOut(SignOut leave) { chatSignOut = leave; }

void InitTxim::setSignedIn(SignedIn signedIn) { chatSignedIn = signedIn; }

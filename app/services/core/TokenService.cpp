/*
 * Stores the session token with its expiry and decides whether a session is still live. Sign-in
 * enters through `setData`, tokens from later replies through `renewData`, and both end in
 * `store`, which writes the token before the expiry. `getData` hands out a valid token or clears
 * the session. `clearData` counts the sessions it ends, and `renewData` compares that count to
 * drop replies from an earlier session.
 */
#include "services/core/TokenService.h"

#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"

namespace {
std::optional<QString> storedText(const QString& key)
{
    const std::optional<nlohmann::ordered_json> value = Storage::getData(key);
    // A stored value of another JSON type counts as absent.
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}
} // namespace

QString TokenService::expiryText(const QDateTime& expiry)
{
    // Local time without a zone designator, with milliseconds.
    return expiry.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QCoro::Task<bool> TokenService::store(QString token)
{
    // 1209600 seconds are 14 days of 86400, counted from now, so each renewal moves the end
    // forward.
    const QString expiry = expiryText(Clock::now().addSecs(LifetimeSeconds));
    auto savingToken = Storage::setData(TokenKey, token.toStdString());
    const bool saved = co_await savingToken;
    if (saved) {
        auto savingExpiry = Storage::setData(ExpiryKey, expiry.toStdString());
        co_await savingExpiry;
        co_return true;
    }
    auto keepingExpiry = Storage::keepForRun(ExpiryKey, expiry.toStdString());
    co_await keepingExpiry;
    co_return false;
}

QCoro::Task<bool> TokenService::setData(std::optional<QString> token)
{
    // Set before the check, so a null or empty token also replaces the mirror although the result
    // is false.
    GlobalData::token = token;
    if (!token || token->isEmpty())
        co_return false;
    co_return co_await store(*token);
}

QCoro::Task<bool> TokenService::renewData(std::optional<QString> token, std::optional<quint64> sessionAtRequest)
{
    if (!token || token->isEmpty())
        co_return false;
    // A request that noted 3 and is answered after a sign-out finds 4 here, and its token is
    // dropped.
    if (sessionAtRequest && *sessionAtRequest != s_sessionEnds)
        co_return false;
    const std::optional<QString> stored = storedText(TokenKey);
    if (!stored || stored->isEmpty() || !_isValid(storedText(ExpiryKey)))
        co_return false;
    GlobalData::token = token;
    co_await store(*token);
    // True means the token was accepted, even if it could be kept for this run only.
    co_return true;
}

bool TokenService::_isValid(const std::optional<QString>& expiry)
{
    if (!expiry)
        return false;
    // Text without a zone is read as local time, which matches what `expiryText` writes. An expiry
    // equal to the present moment no longer counts as valid.
    const QDateTime parsed = QDateTime::fromString(*expiry, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return false;
    return parsed > Clock::now();
}

QCoro::Task<QString> TokenService::getData()
{
    const std::optional<QString> token = storedText(TokenKey);
    if (token && !token->isEmpty() && _isValid(storedText(ExpiryKey))) {
        GlobalData::token = token;
        co_return *token;
    }
    GlobalData::token.reset();
    co_await clearData();
    co_return QString();
}

QCoro::Task<> TokenService::clearData()
{
    const std::optional<QString> stored = storedText(TokenKey);
    // Must look before anything is removed. A second call in a row finds both places empty and
    // does not count the same session twice.
    if ((stored && !stored->isEmpty()) || (GlobalData::token && !GlobalData::token->isEmpty()))
        ++s_sessionEnds;
    GlobalData::token.reset();
    co_await Storage::remove(TokenKey);
    co_await Storage::remove(ExpiryKey);
}

QCoro::Task<bool> TokenService::isUserLoggedIn()
{
    // Called for its effect: it fills the mirror from a valid token or empties it.
    co_await getData();
    co_return GlobalData::token && !GlobalData::token->isEmpty();
}

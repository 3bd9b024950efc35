/*
 * Masks known secrets by their exact text first, then the values of parameters whose names look
 * sensitive.
 */
#include "services/core/LogRedactor.h"

#include "services/core/ConstConfig.h"
#include "services/core/GlobalData.h"

#include <QRegularExpression>
#include <QSet>

namespace {
QSet<QString>& registered()
{
    static QSet<QString> secrets;
    return secrets;
}

// Short values would blank out ordinary words; real secrets are longer.
constexpr qsizetype MinimumSecretLength = 6;

void mask(QString& text, const QString& secret)
{
    // An empty secret must not reach replace(), which would put the mask between all the
    // characters.
    if (secret.size() >= MinimumSecretLength)
        text.replace(secret, LogRedactor::Mask);
}
} // namespace

QString LogRedactor::scrub(const QString& text)
{
    static const QRegularExpression sensitiveParameter(
        QStringLiteral(R"(([?&;][^=&\s#"']*(?:token|secret|sign|key|auth|password|credential|signature)[^=&\s#"']*=))"
                       R"([^&\s#"']*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    if (GlobalData::token)
        mask(result, *GlobalData::token);
    mask(result, ConstConfig::Encrypt);
    for (const QString& secret : std::as_const(registered()))
        mask(result, secret);
    // Runs last because a value ends at "&" here: a known secret containing one would be cut, and
    // its rest no longer matched. "?id=7&access_token=abc&x=1" becomes
    // "?id=7&access_token=***&x=1".
    result.replace(sensitiveParameter, QStringLiteral("\\1") + Mask);
    return result;
}

void LogRedactor::addSecret(const QString& secret)
{
    if (secret.size() >= MinimumSecretLength)
        registered().insert(secret);
}

void LogRedactor::resetForTest() { registered().clear(); }

/*
 * Puts a static handler into Qt's message chain that stores each text and forwards it. Such a
 * handler has no object, so the lines and the handler to forward to are statics shared by all
 * captures. Captures must therefore follow one another: one begun inside another would get this
 * handler as its previous one, which would then call itself without end.
 */
#include "MessageCapture.h"

namespace {
QStringList& captured()
{
    static QStringList lines;
    return lines;
}
QtMessageHandler& previous()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}
} // namespace

MessageCapture::MessageCapture()
{
    // Lines of an earlier capture would otherwise still be found.
    captured().clear();
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
    previous() = m_previous;
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
    previous() = nullptr;
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    captured().append(message);
    if (previous())
        previous()(type, context, message);
}

QStringList MessageCapture::lines() const { return captured(); }

QStringList MessageCapture::linesStartingWith(const QString& prefix) const
{
    QStringList found;
    for (const QString& line : captured()) {
        if (line.startsWith(prefix))
            found.append(line);
    }
    return found;
}

bool MessageCapture::contains(const QString& text) const
{
    for (const QString& line : captured()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

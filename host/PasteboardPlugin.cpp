/*
 * Reads and writes the system clipboard directly and keeps no copy.
 */
#include "PasteboardPlugin.h"

#include <QClipboard>
#include <QGuiApplication>

PasteboardPlugin::PasteboardPlugin(QObject* parent) : HostPlugin(kolvane::channels::plugin::Pasteboard, parent)
{
    addSyncMethod(QStringLiteral("setText"), [](const QVariantList& a) {
        // A missing argument counts as empty text and still replaces the clipboard's content.
        QGuiApplication::clipboard()->setText(a.value(0).toString());
        return ChannelReply::success();
    });
    addSyncMethod(QStringLiteral("getText"), [](const QVariantList&) {
        return ChannelReply::success(QGuiApplication::clipboard()->text());
    });
}

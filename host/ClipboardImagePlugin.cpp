/*
 * Moves pictures between the library and the system clipboard, decoding bytes on the way in and
 * encoding PNG on the way out.
 */
#include "ClipboardImagePlugin.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

ClipboardImagePlugin::ClipboardImagePlugin(QObject* parent)
    : HostPlugin(kolvane::channels::plugin::ClipboardImage, parent)
{
    addSyncMethod(QStringLiteral("setImage"), [](const QVariantList& a) {
        QImage image;
        // The format is detected from the bytes; a missing argument becomes an empty array and
        // fails here too.
        if (!image.loadFromData(a.value(0).toByteArray()))
            return ChannelReply::failure(QStringLiteral("setImage: not a picture"));
        QGuiApplication::clipboard()->setImage(image);
        return ChannelReply::success();
    });
    addSyncMethod(QStringLiteral("getImage"), [](const QVariantList&) {
        const QImage image = QGuiApplication::clipboard()->image();
        // No picture on the clipboard is a success with empty bytes, not a failure.
        if (image.isNull())
            return ChannelReply::success(QByteArray());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return ChannelReply::success(png);
    });
}

#include "demo/WatermarkDemo.h"

#include "MediaSamples.h"
#include "PlatformDouble.h"

#include <QImage>
#include <QPainter>

namespace {
// A white mark on a clear ground, as photographers' marks usually are; drawn
// from shapes, as the sandbox runs without a font system.
QByteArray watermarkPng()
{
    QImage image(360, 120, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor white(255, 255, 255, 230);
    painter.setPen(QPen(white, 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(image.rect()).adjusted(4, 4, -4, -4), 18, 18);
    // An aperture: a ring with six blades, then three bars for a name.
    painter.drawEllipse(QRectF(24, 20, 80, 80));
    for (int blade = 0; blade < 6; ++blade) {
        painter.save();
        painter.translate(64, 60);
        painter.rotate(60.0 * blade);
        painter.drawLine(QPointF(0, -40), QPointF(22, -6));
        painter.restore();
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(white);
    painter.drawRoundedRect(QRectF(128, 30, 200, 16), 8, 8);
    painter.drawRoundedRect(QRectF(128, 56, 160, 12), 6, 6);
    painter.drawRoundedRect(QRectF(128, 78, 180, 12), 6, 6);
    painter.end();
    return MediaSamples::encoded(image, "PNG");
}
} // namespace

void WatermarkDemo::install(PlatformDouble& platform)
{
    const QString path = QStringLiteral("/demo/watermark.png");
    const QByteArray png = watermarkPng();
    platform.server().on("GET", path, [png](const RecordedRequest&) { return SandboxResponse::bytes(png, "image/png"); });
    nlohmann::ordered_json seller = PlatformDouble::sampleUserProfile();
    seller["watermark_url"] = (platform.baseUrl().toString() + path.mid(1)).toStdString();
    platform.serveUserProfile(seller);
}

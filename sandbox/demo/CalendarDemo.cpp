/*
 * Fills a calendar with one week of sample entries placed relative to the given day, so the demo
 * shows a full week whenever it runs. The endpoints are installed first, then the avatar pictures
 * are drawn and served, because the appointments carry their addresses. Appointments, custom
 * schedules and business hours follow, with times given as local clock times and stored as seconds
 * since the epoch.
 */
#include "demo/CalendarDemo.h"

#include "CalendarEndpoints.h"
#include "MediaSamples.h"
#include "PlatformDouble.h"

#include <QImage>
#include <QPainter>

namespace {
// The hour is read in the machine's own time zone, so 10 means ten o'clock on the local clock.
qint64 at(const QDate& day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime).toSecsSinceEpoch();
}

// A plain coloured disc, so that the avatars need no file of their own.
QByteArray avatarPng(const QColor& colour)
{
    // The picture is a full disc with a lighter head and shoulders. The shoulders' ellipse runs
    // from y 58 to 118 and is cut off at the image's edge at 96.
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(image.rect());
    painter.setBrush(colour.lighter(160));
    painter.drawEllipse(QRect(30, 16, 36, 36));
    painter.drawEllipse(QRect(16, 58, 64, 60));
    // The painter has to finish before the image it draws on is encoded.
    painter.end();
    return MediaSamples::encoded(image, "PNG");
}
} // namespace

void CalendarDemo::install(PlatformDouble& platform, qint64 userId, const QDate& today)
{
    // Static, so the object lives on after this function returns. It is constructed only once: a
    // second call would keep the first user id and add the entries to the same calendar again.
    static CalendarEndpoints endpoints(userId);
    endpoints.install(platform);

    const QStringList colours { QStringLiteral("#e57373"), QStringLiteral("#64b5f6"), QStringLiteral("#81c784"),
        QStringLiteral("#ffb74d") };
    QStringList avatars;
    for (int i = 0; i < colours.size(); ++i) {
        const QString path = QStringLiteral("/demo/avatars/%1.png").arg(i + 1);
        const QByteArray png = avatarPng(QColor(colours.at(i)));
        platform.server().on(
            "GET", path, [png](const RecordedRequest&) { return SandboxResponse::bytes(png, "image/png"); });
        // The path's leading slash is dropped because the base address is expected to end with
        // one.
        avatars << platform.baseUrl().toString() + path.mid(1);
    }

    // Qt counts Monday as 1 and Sunday as 7, so a Wednesday goes back 2 days and a Sunday 6, to
    // the Monday of the same week.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // The number passed just before each of these names goes with it: 1 with 约拍, 2 with 精修 and 5
    // with 活动. Keep the pairs together when adding entries.
    const QString shoot = QStringLiteral("约拍");
    const QString retouch = QStringLiteral("精修");
    const QString other = QStringLiteral("活动");
    // One customer appears under two names; the calendar names them by the first.
    endpoints.addAppointment(at(monday, 10), at(monday, 12), QStringLiteral("婚纱外景拍摄"), 20001,
        QStringLiteral("林小姐"), avatars[0], 1, shoot, QStringLiteral("滨江公园北门"), 5001);
    endpoints.addAppointment(at(monday.addDays(3), 14), at(monday.addDays(3), 16), QStringLiteral("婚纱精修沟通"),
        20001, QStringLiteral("林晓"), avatars[0], 2, retouch, QStringLiteral("线上"), 5002);
    endpoints.addAppointment(at(monday.addDays(1), 9, 30), at(monday.addDays(1), 11), QStringLiteral("证件照"), 20002,
        QStringLiteral("王先生"), avatars[1], 2, retouch, QStringLiteral("工作室 2 号棚"), 5003);
    // Across midnight: drawn on both days.
    endpoints.addAppointment(at(monday.addDays(4), 22), at(monday.addDays(5), 2), QStringLiteral("星空夜景拍摄"), 20003,
        QStringLiteral("周同学"), avatars[2], 1, shoot, QStringLiteral("西山观景台"), 5004);
    endpoints.addAppointment(at(monday.addDays(5), 15), at(monday.addDays(5), 17), QStringLiteral("摄影展布展"), 20004,
        QStringLiteral("影展主办方"), avatars[3], 5, other, QStringLiteral("城市美术馆"), 5005);
    // Five on one day: the month cell shows three and a more region.
    const QDate busy = monday.addDays(2);
    endpoints.addAppointment(at(busy, 8), at(busy, 9), QStringLiteral("亲子照"), 20002, QStringLiteral("王先生"),
        avatars[1], 1, shoot, QStringLiteral("工作室 1 号棚"), 5006);
    endpoints.addAppointment(at(busy, 10), at(busy, 11, 30), QStringLiteral("商务头像"), 20003,
        QStringLiteral("周同学"), avatars[2], 1, shoot, QStringLiteral("工作室 1 号棚"), 5007);
    // This starts at 11:00 while the entry before it runs until 11:30, so the day also holds an
    // overlap.
    endpoints.addAppointment(at(busy, 11), at(busy, 12), QStringLiteral("选片"), 20001, QStringLiteral("林小姐"),
        avatars[0], 2, retouch, QStringLiteral("线上"), 5008);
    endpoints.addSchedule(at(busy, 13), at(busy, 14), QStringLiteral("器材保养"));
    endpoints.addSchedule(at(busy, 16), at(busy, 18), QStringLiteral("整理样片"));
    endpoints.addSchedule(at(monday.addDays(6), 10), at(monday.addDays(6), 11), QStringLiteral("休息日规划"));

    // Business hours as the client writes them: times of day on 2024-01-01.
    for (int day = 1; day <= 7; ++day) {
        const QDate base(2024, 1, 1);
        // Days 6 and 7 are Saturday and Sunday, open from 10 to 16; the other days are open from 9
        // to 18.
        const bool weekend = day >= 6;
        endpoints.setHours(day, at(base, weekend ? 10 : 9), at(base, weekend ? 16 : 18), true);
    }
}

/*
 * Seeds the script endpoints with three shots for one order and 45 history shots, putting their
 * pictures on the object store as it goes. The picture() helper draws, stores and returns the
 * address in one step, and gives an empty list when there is no store.
 */
#include "demo/ScriptDemo.h"

#include "ObjectStoreDouble.h"
#include "ScriptEndpoints.h"
#include "demo/DriveDemo.h"

#include <QCoreApplication>
#include <QSize>

#include <cstdio>

namespace ScriptDemo {

void install(PlatformDouble& platform, ObjectStoreDouble* store, qint64 userId)
{
    // The endpoints must outlive the platform that calls on them. They are deleted when the
    // application object is destroyed, which in main() happens after the platform is gone, as the
    // application is declared first. The application must therefore exist before this call.
    auto* endpoints = new ScriptEndpoints(userId);
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [endpoints] { delete endpoints; });
    endpoints->install(platform);

    // Shared by all picture() calls and raised once per stored picture, so no key is used twice:
    // the first is script/demo_500.jpg. C++ leaves the order of argument evaluation open, so which
    // column gets which number is not fixed.
    int seed = 500;
    // A picture on the store under the bucket's public address; nothing without a store.
    const auto picture = [&](const QSize& size) -> QStringList {
        if (!store)
            return {};
        const QString key = QStringLiteral("script/demo_%1.jpg").arg(seed);
        store->putObject(key, DriveDemo::picture(seed++, size, 80), "image/jpeg");
        return { QStringLiteral("https://") + store->bucketHost() + QLatin1Char('/') + key };
    };
    const QSize wide(900, 600);
    const QSize tall(600, 900);

    endpoints->addShot(DemoOrder,
        ScriptEndpoints::shot(1, QStringLiteral("35mm"), QStringLiteral("远景"), QStringLiteral("平视"),
            QStringLiteral("5秒"), QStringLiteral("开场，人物从远处走来"), QStringLiteral("https://www.example.com/"),
            picture(wide) + picture(tall), picture(wide), picture(wide), picture(tall)));
    endpoints->addShot(DemoOrder,
        ScriptEndpoints::shot(2, QStringLiteral("85mm"), QStringLiteral("近景（半身）"), QStringLiteral("俯视"),
            QStringLiteral("3秒"), QStringLiteral("回头微笑"), QString(), picture(tall), {}, picture(wide)));
    endpoints->addShot(DemoOrder,
        ScriptEndpoints::shot(3, QStringLiteral("50mm"), QStringLiteral("特写"), QStringLiteral("仰视"),
            QStringLiteral("2秒"), QStringLiteral("手部细节"), QString(), {}, picture(wide)));

    const QStringList focal { QStringLiteral("24mm"), QStringLiteral("35mm"), QStringLiteral("50mm"),
        QStringLiteral("85mm"), QStringLiteral("135mm") };
    const QStringList scale { QStringLiteral("远景"), QStringLiteral("中景（全身）"), QStringLiteral("近景（半身）"),
        QStringLiteral("特写") };
    for (int i = 0; i < 45; ++i) {
        // Every third shot with pictures, so the history stays light to seed.
        const bool withPictures = i % 3 == 0;
        // Number, focal length and scale repeat at 6, 5 and 4, so neighbouring shots differ. Of
        // the shots with pictures, those with an odd i (3, 9, 15 …) carry a third one.
        endpoints->addHistory(ScriptEndpoints::shot(i % 6 + 1, focal[i % focal.size()], scale[i % scale.size()],
            QStringLiteral("平视"), QStringLiteral("%1秒").arg(i % 5 + 2), QStringLiteral("历史分镜 %1").arg(i + 1),
            QString(), withPictures ? picture(wide) : QStringList(),
            withPictures && i % 2 ? picture(wide) : QStringList(), withPictures ? picture(tall) : QStringList()));
    }
    std::printf("kolvane-sandbox: shooting script of order %lld (open /editScript?order_id=%lld), 45 history shots\n",
        static_cast<long long>(DemoOrder), static_cast<long long>(DemoOrder));
    std::fflush(stdout);
}

} // namespace ScriptDemo

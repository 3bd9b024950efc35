/*
 * Builds the posts, topics and users of the demo content endpoints from fixed tables, then
 * installs them on the platform. Each post gets a running number, and its text, prices, date,
 * counters and pictures are all worked out from that number, so every run gives the same data.
 * Pictures are drawn and put into the object store before the post that links to them is added.
 */
#include "demo/ContentDemo.h"

#include "ObjectStoreDouble.h"
#include "PlatformDouble.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The position is the post number, so moving a title changes its date, counters and pictures. The
// 36 titles take numbers 0 to 35 and the drafts go on from 36.
const char* const Titles[] = { "西湖晨雾里的一组人像", "夏日海边婚纱外景", "老街胶片感街拍", "樱花季汉服写真",
    "城市夜景长曝光", "毕业季校园合影", "森林系清新人像", "雪山脚下的情侣照", "咖啡馆午后时光", "古镇雨巷",
    "复古港风人像", "草原上的骏马", "亲子户外纪实", "海边日落剪影", "秋天的银杏大道", "工作室棚拍证件照",
    "宠物写真合集", "江南园林一日", "星空与银河", "城市建筑线条", "花田里的少女", "雨后街头倒影", "小清新闺蜜照",
    "黑白人文纪实", "运动会抓拍", "旗袍民国风", "海岛潜水记录", "夜市烟火气", "登山途中风景", "婚礼跟拍花絮",
    "春日踏青", "冬日暖阳", "湖畔骑行", "胡同里的猫", "晨跑的人们", "灯会夜游" };
const char* const Drafts[]
    = { "未完成：新娘晨袍组图", "草稿：秋季外景预告", "待修图：室内人像", "草稿：旅拍路线", "草稿：样片合集" };
// Posts take these in turn by number modulo 5, so the length must stay 5, and every fifth post has
// an empty text. A mention is written as @name{{{id}}}; 20001 and 20002 are the ids that the first
// two entries of Users receive in install.
const char* const Bodies[] = { "清晨六点的#西湖 #人像摄影 雾气还没散，@林小姐{{{20001}}} 的状态特别好。",
    "这一组用的是自然光，#外景 拍摄时间两个小时。", "感谢 @王先生{{{20002}}} 的信任，#婚纱摄影 全程跟拍。",
    "#胶片 的颗粒感真的很迷人。", "" };
const char* const Topics[]
    = { "人像摄影", "西湖", "外景", "婚纱摄影", "胶片", "旅拍", "街拍", "风光", "夜景", "汉服", "樱花", "毕业照",
          "亲子", "宠物", "纪实", "黑白", "建筑", "星空", "日落", "旗袍", "情侣", "闺蜜", "证件照", "棚拍", "古镇" };
const char* const Users[] = { "林小姐", "王先生", "陈摄影", "赵晓雨", "孙一鸣", "周末去拍照", "吴老师", "郑可可",
    "冯大力", "褚青", "卫小北", "蒋山", "沈一白", "韩梅梅", "杨帆" };

QByteArray jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Sky, sun and hills in the colours of the post and picture number.
QImage contentPicture(int n, int k, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    const int h = size.height();
    // The factors spread the hues: post 1, picture 2 gets (37 + 122) % 360 = 159.
    const QColor sky = QColor::fromHsv((n * 37 + k * 61) % 360, 80, 235);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, sky);
    g.setColorAt(1, sky.darker(170));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 205));
    p.drawEllipse(QPointF(w * (0.2 + 0.12 * ((n + k) % 6)), h * 0.22), w * 0.08, w * 0.08);
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hill;
        hill.moveTo(0, h);
        // The step is a whole number, 50 for a width of 600, so the width must be at least 12 or x
        // would not advance. The height must be at least 4 for the remainder by h / 4.
        for (int x = 0; x <= w; x += w / 12)
            hill.lineTo(x, h * 0.55 + layer * h * 0.12 + ((x * (n + 5) + layer * 97 + k * 13) % (h / 4)) - h / 8.0);
        hill.lineTo(w, h);
        p.setBrush(QColor::fromHsv((n * 37 + 140 + layer * 20) % 360, 110, 160 - layer * 40));
        p.drawPath(hill);
    }
    return image;
}

} // namespace

namespace ContentDemo {

std::shared_ptr<ContentEndpoints> install(PlatformDouble& platform, ObjectStoreDouble* store, qint64 userId)
{
    auto endpoints = std::make_shared<ContentEndpoints>(userId);
    const auto addPost = [&](int n, const QString& title, qint64 status) {
        ContentEndpoints::Post post;
        post.userId = userId;
        post.title = title;
        post.content = QString::fromUtf8(Bodies[n % 5]);
        post.status = status;
        post.singleImgPrice = 5 + (n * 7) % 40;
        post.groupImgPrice = 60 + (n * 53) % 400;
        post.photoLocationId = 238;
        post.postLocationId = 238;
        // Each post is one day older than the one before, so post 0 is the newest.
        post.updatetime = 1718000000 - qint64(n) * 86400;
        // Every fourth post gets a count from 12000 up and the others a small one: post 4 has
        // 18924 views, post 1 has 137.
        post.numViews = qint64(n % 4 == 0 ? 12000 + n * 1731 : 40 + n * 97);
        post.numReads = post.numViews / 3;
        post.numLikes = (n * 13) % 150;
        post.numFavorites = (n * 7) % 60;
        // One to four pictures, for drafts too. Without a store the count is 0, so the loop never
        // touches the null pointer.
        const int count = store ? 1 + n % 4 : 0;
        for (int k = 0; k < count; ++k) {
            // Post number and picture number make the key unique: post 5, picture 1 is stored as
            // content/demo/5-1.jpg, with its smaller copy at 5-1-c.jpg.
            const QString base = QStringLiteral("content/demo/%1-%2").arg(n).arg(k);
            store->putObject(base + QStringLiteral(".jpg"), jpeg(contentPicture(n, k, QSize(600, 800))), "image/jpeg");
            store->putObject(
                base + QStringLiteral("-c.jpg"), jpeg(contentPicture(n, k, QSize(300, 400))), "image/jpeg");
            ContentEndpoints::Picture pic;
            pic.url = QStringLiteral("https://%1/%2.jpg").arg(store->bucketHost(), base);
            pic.compressedUrl = QStringLiteral("https://%1/%2-c.jpg").arg(store->bucketHost(), base);
            // An invented figure, not the length of the stored JPEG.
            pic.size = 180 + n;
            pic.singleImgPrice = post.singleImgPrice;
            post.pictures.append(pic);
        }
        // first() needs a non-empty list, so a post without pictures keeps its default cover.
        if (!post.pictures.isEmpty())
            post.coverUrl = post.pictures.first().compressedUrl;
        endpoints->addPost(post);
    };
    int n = 0;
    for (const char* title : Titles)
        addPost(n++, QString::fromUtf8(title), 0);
    for (const char* title : Drafts)
        addPost(n++, QString::fromUtf8(title), 1);
    int views = 98000;
    for (const char* topic : Topics) {
        endpoints->addTopic(QString::fromUtf8(topic), views);
        // Multiplied before dividing to stay in whole numbers: 98000, 78400, 62720 and so on, so
        // topics listed earlier have more views.
        views = views * 4 / 5;
    }
    qint64 id = 20001;
    for (const char* name : Users)
        endpoints->addUser(id++, QString::fromUtf8(name), QString(), QStringLiteral("热爱摄影"));
    endpoints->install(platform);
    // The handlers use the store for the whole run.
    static std::shared_ptr<ContentEndpoints> kept;
    // A later install replaces the pointer kept here, and the earlier endpoints then last only as
    // long as someone else holds them.
    kept = endpoints;
    return endpoints;
}

} // namespace ContentDemo

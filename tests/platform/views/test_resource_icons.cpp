#include "NoIconTheme.h"
#include "SuiteMain.h"
#include "platform/views/ResourceIcons.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>

// The client's icon set, drawn with no desktop icon theme at all: every icon
// comes out of the resources in the colour asked for.
class TestResourceIcons : public QObject {
    Q_OBJECT
    std::unique_ptr<NoIconTheme> m_noTheme;

private Q_SLOTS:
    void initTestCase() { m_noTheme = std::make_unique<NoIconTheme>(); }
    void cleanupTestCase() { m_noTheme.reset(); }

    void everyIconIsDrawnInTheColourAsked_data()
    {
        QTest::addColumn<int>("name");
        QTest::addColumn<QString>("path");
        for (const ResourceIcons::Name name : ResourceIcons::all())
            QTest::newRow(qPrintable(ResourceIcons::resourcePath(name)))
                << int(name) << ResourceIcons::resourcePath(name);
    }
    void everyIconIsDrawnInTheColourAsked()
    {
        QFETCH(int, name);
        QFETCH(QString, path);
        const auto icon = static_cast<ResourceIcons::Name>(name);
        QVERIFY(path.startsWith(QStringLiteral(":/icons/")));
        const QColor colour(0x14, 0x7A, 0xFF);
        for (const qreal ratio : { 1.0, 2.0 }) {
            const QPixmap pixmap = ResourceIcons::pixmap(icon, colour, 20, ratio);
            QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(20, 20));
            const QImage image = pixmap.toImage();
            QCOMPARE(image.size(), QSize(qRound(20 * ratio), qRound(20 * ratio)));
            // Some ink, and never the whole square: a shape, not a box.
            const int inked = NoIconTheme::inkOf(image, colour);
            QVERIFY2(inked >= image.width() * image.height() / 30, qPrintable(QString::number(inked)));
            QVERIFY(inked < image.width() * image.height());
        }
        const QPixmap fromIcon = ResourceIcons::icon(icon, Qt::white).pixmap(QSize(16, 16));
        QVERIFY(!fromIcon.isNull());
        QVERIFY(NoIconTheme::inkOf(fromIcon.toImage(), Qt::white) > 0);
    }

    // A widget is coloured by its style sheet or its window only after it was
    // made: its icon takes the colour it has then, and each later one.
    void anIconFollowsItsWidgetsColours()
    {
        QWidget window;
        auto* button = new QToolButton(&window);
        auto* label = new QLabel(&window);
        ResourceIcons::setIcon(button, ResourceIcons::Name::Back);
        ResourceIcons::setPixmap(label, ResourceIcons::Name::Close, 16);
        for (const QColor& ink : { QColor(0x20, 0xC0, 0x40), QColor(0xE0, 0x30, 0x90) }) {
            window.setStyleSheet(QStringLiteral("QToolButton, QLabel { color: %1; }").arg(ink.name()));
            window.show();
            QVERIFY(NoIconTheme::inkOf(button->icon(), ink, 20) > 20);
            QVERIFY(NoIconTheme::inkOf(label->pixmap(), ink) > 20);
        }
        // Asked again, the icon changes and keeps following.
        ResourceIcons::setIcon(button, ResourceIcons::Name::Forward);
        const QImage forward = button->icon().pixmap(QSize(20, 20)).toImage();
        const QImage back = ResourceIcons::pixmap(ResourceIcons::Name::Back, QColor(0xE0, 0x30, 0x90), 20).toImage();
        QVERIFY(forward.convertToFormat(QImage::Format_ARGB32) != back.convertToFormat(QImage::Format_ARGB32));
        QVERIFY(NoIconTheme::inkOf(forward, QColor(0xE0, 0x30, 0x90)) > 20);
    }
};

KOLVANE_TEST_CLASS(TestResourceIcons)
#include "test_resource_icons.moc"

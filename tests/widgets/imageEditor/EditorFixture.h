#pragma once

#include "widgets/imageEditor/CustomImageEditor.h"
#include "widgets/imageEditor/CustomImageEditorState.h"
#include "widgets/imageEditor/EditorPictureArea.h"
#include "widgets/imageEditor/EditorToolButton.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace editortest {

inline constexpr QRgb Upper = 0xFF3060C0;
inline constexpr QRgb Lower = 0xFFE0E0A0;
inline constexpr QRgb Plain = 0xFFE0E0E0;
inline constexpr QRgb Pen = 0xFFF44336;

// A picture 800 × 400: one colour, or two (upper and lower half) so that an
// upright save can be told from a turned one.
inline QString writePicture(const QString& path, bool twoTone, QSize size = QSize(800, 400), const char* format = "png")
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor::fromRgba(twoTone ? Lower : Plain));
    if (twoTone) {
        QPainter painter(&picture);
        painter.fillRect(QRect(0, 0, size.width(), size.height() / 2), QColor::fromRgba(Upper));
    }
    picture.save(path, format);
    return path;
}

inline bool near(QRgb actual, QRgb expected, int tolerance = 6)
{
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

// The QTest mouse routines send to the widget given; these go to the area
// in its own (view) coordinates.
inline void press(QWidget* area, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(area, button, Qt::NoModifier, at);
}
inline void move(QWidget* area, QPoint to) { QTest::mouseMove(area, to); }
inline void release(QWidget* area, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(area, button, Qt::NoModifier, at);
}
// A stroke through the given samples: a press, moves, and a release at the last.
inline void stroke(QWidget* area, const QList<QPoint>& samples)
{
    press(area, samples.first());
    for (qsizetype i = 1; i + 1 < samples.size(); ++i)
        move(area, samples[i]);
    release(area, samples.last());
}
inline QList<QPoint> line(QPoint from, QPoint to, int samples)
{
    QList<QPoint> points;
    for (int i = 0; i < samples; ++i) {
        const qreal t = samples == 1 ? 0 : qreal(i) / (samples - 1);
        points.append(from + (to - from) * t);
    }
    return points;
}

// The box of the pixels near a colour (empty when there are none).
inline QRect boxOf(const QImage& image, QRgb color, int tolerance = 30)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixel(x, y), color, tolerance))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// An editor over a 1000 × 600 window on a generated picture (or the one
// given), decoded.
class EditorWindow {
public:
    explicit EditorWindow(bool twoTone = false, const QString& savePath = {}, const QImage& given = {})
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 600);
        page = new QWidget(window.get());
        page->setGeometry(window->rect());
        window->show();
        picture = dir.filePath(QStringLiteral("picture.png"));
        if (given.isNull())
            writePicture(picture, twoTone);
        else
            given.save(picture, "png");
        editor = new CustomImageEditor(
            picture, savePath.isEmpty() ? dir.filePath(QStringLiteral("out.png")) : savePath, CanvasLauncher(),
            [this](const QString& file) { saved.append(file); }, window.get());
        editor->start();
    }

    bool decoded()
    {
        return QTest::qWaitFor([this] { return editor->state().imageDisplayHeight().has_value(); }, 10000);
    }
    EditorPictureArea* area() const { return editor->pictureArea(); }
    void tap(OperateType tool) { QTest::mouseClick(editor->toolButton(tool), Qt::LeftButton); }
    // What a save would write, at ratio 1.
    QImage capture() const { return editor->state().scene().render(1); }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    QPointer<QWidget> page;
    QString picture;
    QPointer<CustomImageEditor> editor;
    QStringList saved;
};

} // namespace editortest

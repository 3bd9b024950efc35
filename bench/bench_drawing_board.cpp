// Per-point cost of drawing on the picture editor's board: one new sample
// appended to a stroke of 100 or 5,000 points and the board repainted round
// it (the cached lower layers are blitted, the live board is stroked), as a
// ratio against a bare reference measured in the same run: stroking the one
// new segment onto an image of the same size.
#include "widgets/imageEditor/CustomImageEditor.h"
#include "widgets/imageEditor/CustomImageEditorState.h"
#include "widgets/imageEditor/EditorPictureArea.h"
#include "widgets/imageEditor/Signature.h"
#include "widgets/imageEditor/SignatureController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
constexpr int Samples = 200;
constexpr double TargetUs = 100;

QPointF sampleAt(int index)
{
    // A zig-zag that stays inside the area, as a hand would scribble.
    const int row = (index / 80) % 40;
    const int column = index % 80;
    return QPointF(120 + column * 10 + (row % 2) * 5, 60 + row * 10);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per point once the stroke already holds `length` points.
double boardCost(EditorPictureArea* area, Signature* board, int length)
{
    board->press(sampleAt(0), Qt::LeftButton);
    for (int i = 1; i < length; ++i)
        board->move(sampleAt(i));
    area->repaint();
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < Samples; ++i) {
        timer.start();
        board->move(sampleAt(length + i));
        // The board asked for a repaint round the new point; let it happen.
        QCoreApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1000.0);
    }
    board->release(sampleAt(length + Samples), Qt::LeftButton);
    return median(times);
}

double referenceCost(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < Samples; ++i) {
        timer.start();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::red, 5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawLine(sampleAt(i), sampleAt(i + 1));
        painter.end();
        times.push_back(timer.nsecsElapsed() / 1000.0);
    }
    return median(times);
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    QImage(QSize(2000, 1000), QImage::Format_RGB32).save(picture);
    QWidget window;
    window.resize(1000, 600);
    window.show();
    auto* editor = new CustomImageEditor(
        picture, dir.filePath(QStringLiteral("o.png")), CanvasLauncher(), [](const QString&) {}, &window);
    editor->start();
    QElapsedTimer waited;
    waited.start();
    while (!editor->state().imageDisplayHeight() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!editor->state().imageDisplayHeight()) {
        std::fprintf(stderr, "the picture did not decode\n");
        return 1;
    }
    editor->tapTool(OperateType::brush);
    EditorPictureArea* area = editor->pictureArea();
    const double reference = referenceCost(area->size());
    std::printf("reference: one segment on a bare image  %8.1f us\n", reference);
    double longest = 0;
    for (int length : { 100, 5000 }) {
        const double cost = boardCost(area, editor->state().liveBoard(), length);
        std::printf(
            "board: new point, stroke of %5d points %8.1f us  (%.1f x reference)\n", length, cost, cost / reference);
        longest = cost;
    }
    std::printf("target: at most %.0f us at 5,000 points, whatever the length\n", TargetUs);
    return longest <= TargetUs ? 0 : 1;
}

/*
 * Draws a picture with a hole at a random offset and a piece that follows the slider, then judges
 * how closely the two meet. Slider changes pass through setSliderValue(), which repaints, and
 * release(), which calls one of the two callbacks. Painting and judging both derive from the same
 * offset and slider value, so what is seen is what is judged.
 */
#include "widgets/captcha/CaptchaWidget.h"

#include "widgets/captcha/CaptchaBorderPainter.h"
#include "widgets/captcha/CaptchaClipper.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QSlider>

#include <cmath>

CaptchaWidget::CaptchaWidget(std::function<void()> onSuccess, std::function<void()> onFail, QWidget* parent)
    : QWidget(parent)
    , m_onSuccess(std::move(onSuccess))
    , m_onFail(std::move(onFail))
    , m_offsetRate(generateRandomNumber())
{
    setFixedSize(int(PictureWidth), 200);
    const QImage source(QStringLiteral(":/assets/verifypic.jpg"));
    // Scaled to cover the area, cropped in the middle.
    const QImage covering = source.scaled(
        int(PictureWidth), int(PictureHeight), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    m_picture = covering.copy((covering.width() - int(PictureWidth)) / 2, (covering.height() - int(PictureHeight)) / 2,
        int(PictureWidth), int(PictureHeight));

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("captchaSlider"));
    m_slider->setRange(0, SliderSteps);
    m_slider->setGeometry(0, 200 - 30, int(PictureWidth), 30);
    // The track and the knob take their colours from the palette.
    m_slider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 30px; border-radius: 15px; background: palette(button); }"
                       "QSlider::handle:horizontal { width: 30px; height: 30px; border-radius: 15px; background: "
                       "palette(bright-text); }"));
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        // Stored before release() runs, since that judges the stored value. Step 5000 becomes 0.5.
        setSliderValue(double(v) / SliderSteps);
        // A click on the track or a key is a whole change at once: judged now.
        // A drag is judged when it is let go.
        if (!m_slider->isSliderDown())
            release();
    });
    connect(m_slider, &QSlider::sliderReleased, this, &CaptchaWidget::release);
}

double CaptchaWidget::generateRandomNumber() { return 0.2 + 0.5 * QRandomGenerator::global()->generateDouble(); }

void CaptchaWidget::setSliderValue(double value)
{
    m_sliderValue = value;
    update();
}

void CaptchaWidget::release()
{
    if (m_done)
        return;
    // Set before the callbacks, so a slider change made from inside one can't bring a second
    // answer.
    m_done = true;
    const double d = std::fabs(m_sliderValue) * PictureWidth;
    const double target = offsetValue();
    // With a rate of 0.5 the target is 120, and positions strictly between 115 and 125 solve it.
    const bool solved = target - Tolerance < d && d < target + Tolerance;
    if (solved && m_onSuccess)
        m_onSuccess();
    else if (!solved && m_onFail)
        m_onFail();
}

void CaptchaWidget::paintEvent(QPaintEvent*)
{
    const QSizeF area(PictureWidth, PictureHeight);
    const double target = offsetValue();
    QPainter painter(this);
    painter.setClipRect(QRectF(QPointF(0, 0), area));
    painter.drawImage(0, 0, m_picture);
    CaptchaBorderPainter(target, 1).paint(painter, area);

    // For a target of 120 the shift is -120 at slider 0, which puts the piece at the left edge,
    // and 0 at slider 0.5, right over the hole.
    const double shift = m_sliderValue * PictureWidth - target;
    const CaptchaClipper clipper(0, target);
    painter.save();
    painter.translate(shift, 0);
    // The translation moves clip and picture together, so the piece carries the part from under
    // the hole. Intersecting keeps it inside the picture area.
    painter.setClipPath(clipper.getClip(area), Qt::IntersectClip);
    painter.drawImage(0, 0, m_picture);
    painter.restore();
    painter.save();
    painter.translate(shift, 0);
    CaptchaBorderPainter(target, 0).paint(painter, area);
    painter.restore();
}

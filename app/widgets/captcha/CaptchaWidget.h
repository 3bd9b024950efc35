#pragma once

#include "app_export.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QSlider;

// The slider puzzle: slide the piece onto the hole; judged once, at the end
// of the first change of the slider (a drag let go, a click on the track, a key).
class APP_EXPORT CaptchaWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double PictureWidth = 240;
    static constexpr double PictureHeight = 140;
    static constexpr double Tolerance = 5;
    static constexpr int SliderSteps = 10000;

    CaptchaWidget(std::function<void()> onSuccess, std::function<void()> onFail, QWidget* parent = nullptr);

    // A real in [0.2, 0.7).
    static double generateRandomNumber();

    double offsetValue() const { return m_offsetRate * PictureWidth; }
    double sliderValue() const { return m_sliderValue; }
    bool isDone() const { return m_done; }
    QSlider* slider() const { return m_slider; }

    // Tests pin the target and drive the slider directly.
    void setOffsetRateForTest(double rate) { m_offsetRate = rate; }
    void setSliderValue(double value);
    void release();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onSuccess;
    std::function<void()> m_onFail;
    QImage m_picture;
    QSlider* m_slider = nullptr;
    double m_offsetRate = 0;
    double m_sliderValue = 0;
    bool m_done = false;
};

/*
 * Blurs an image in two one-dimensional passes, first along the rows and then along the columns of
 * that result. For a Gaussian this equals the full two-dimensional blur, rounding aside, at far
 * less cost: with sigma 2 each pixel needs 13 + 13 samples instead of 169.
 */
#include "platform/views/GaussianBlur.h"

#include <QtMath>

#include <algorithm>
#include <vector>

namespace {
// Weights reach three sigmas to each side, beyond which they hardly count: sigma 2 gives radius 6
// and 13 weights. Dividing by the sum makes them add up to 1, so an even area keeps its colour.
std::vector<float> kernelFor(qreal sigma)
{
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float weight = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        kernel[i + radius] = weight;
        sum += weight;
    }
    for (float& weight : kernel)
        weight /= sum;
    return kernel;
}

// One pass along rows (horizontal) or columns, reading `from`, writing `to`.
void pass(const QImage& from, QImage& to, const std::vector<float>& kernel, bool horizontal)
{
    const int radius = int(kernel.size() / 2);
    const int width = from.width();
    const int height = from.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    for (int line = 0; line < lines; ++line) {
        for (int at = 0; at < length; ++at) {
            float channels[4] = { 0, 0, 0, 0 };
            for (int k = -radius; k <= radius; ++k) {
                // At position 0 with radius 6, the seven samples from -6 to 0 all read pixel 0.
                const int index = std::clamp(at + k, 0, length - 1);
                const QRgb pixel = horizontal ? reinterpret_cast<const QRgb*>(from.constScanLine(line))[index]
                                              : reinterpret_cast<const QRgb*>(from.constScanLine(index))[line];
                const float weight = kernel[k + radius];
                channels[0] += weight * qRed(pixel);
                channels[1] += weight * qGreen(pixel);
                channels[2] += weight * qBlue(pixel);
                channels[3] += weight * qAlpha(pixel);
            }
            const QRgb value
                = qRgba(qRound(channels[0]), qRound(channels[1]), qRound(channels[2]), qRound(channels[3]));
            if (horizontal)
                reinterpret_cast<QRgb*>(to.scanLine(line))[at] = value;
            else
                reinterpret_cast<QRgb*>(to.scanLine(at))[line] = value;
        }
    }
}
} // namespace

QImage GaussianBlur::blurred(const QImage& source, qreal sigma)
{
    // Returned in its own format, unlike a blurred image. A sigma of 0 would also divide by zero
    // in `kernelFor`.
    if (source.isNull() || sigma <= 0)
        return source;
    // With premultiplied colours, transparent pixels add no colour of their own to their
    // neighbours.
    const QImage input = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<float> kernel = kernelFor(sigma);
    QImage across(input.size(), QImage::Format_ARGB32_Premultiplied);
    pass(input, across, kernel, true);
    // Each pass needs a separate target, because it still reads neighbours of pixels it has
    // written.
    QImage result(input.size(), QImage::Format_ARGB32_Premultiplied);
    pass(across, result, kernel, false);
    // A new image starts with ratio 1. Sigma itself counts raw pixels, whatever the ratio.
    result.setDevicePixelRatio(source.devicePixelRatio());
    return result;
}

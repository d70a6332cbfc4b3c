/*
 * Blurs images with three rounds of horizontal-then-vertical box passes on premultiplied ARGB,
 * using integer sums so the pixels come out the same on every machine, and supplies a seeded
 * xorshift32 generator for repeatable scatter. boxPass copies each row or column into a buffer and
 * slides a running sum of 2·radius+1 pixels along it. blurred alternates between two images, so
 * each round leaves the result back in the first.
 */
#include "Soften.h"

#include <algorithm>
#include <vector>

namespace velistra::pictures {

namespace {

// One box pass along rows (horizontal) or columns, on premultiplied ARGB.
void boxPass(const QImage &from, QImage &to, int radius, bool horizontal)
{
    const int width = from.width();
    const int height = from.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int span = 2 * radius + 1;
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = horizontal ? reinterpret_cast<const QRgb *>(from.constScanLine(l))[i]
                                         : reinterpret_cast<const QRgb *>(from.constScanLine(i))[l];
        // Out-of-range indexes repeat the edge pixel, so border pixels are averaged with copies of
        // themselves rather than with transparency.
        auto at = [&](int i) { return line[size_t(std::clamp(i, 0, length - 1))]; };
        int sum[4] = {0, 0, 0, 0};
        // Primes the window for output 0; with radius 2 it reads indexes 0,0,0,1,2.
        for (int i = -radius; i <= radius; ++i) {
            const QRgb p = at(i);
            sum[0] += qAlpha(p), sum[1] += qRed(p), sum[2] += qGreen(p), sum[3] += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            // Integer division truncates; note qRgba takes red, green, blue, alpha while sum holds
            // alpha first.
            const QRgb out = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
            if (horizontal)
                reinterpret_cast<QRgb *>(to.scanLine(l))[i] = out;
            else
                reinterpret_cast<QRgb *>(to.scanLine(i))[l] = out;
            // Moves the window from i to i+1: pixel i-radius drops out and i+radius+1 comes in.
            const QRgb leaving = at(i - radius);
            const QRgb entering = at(i + radius + 1);
            sum[0] += qAlpha(entering) - qAlpha(leaving);
            sum[1] += qRed(entering) - qRed(leaving);
            sum[2] += qGreen(entering) - qGreen(leaving);
            sum[3] += qBlue(entering) - qBlue(leaving);
        }
    }
}

} // namespace

QImage blurred(const QImage &image, int radius)
{
    QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius <= 0)
        return a;
    QImage b(a.size(), a.format());
    // Each round reads a into b and b back into a, so after three rounds the result is in a.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(a, b, radius, true);
        boxPass(b, a, radius, false);
    }
    return a;
}

std::uint32_t Scatter::next()
{
    // xorshift32
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

double Scatter::between(double low, double high)
{
    // next() divided by 2^32 stays below 1, so high is never reached.
    return low + (high - low) * (double(next()) / 4294967296.0);
}

} // namespace velistra::pictures

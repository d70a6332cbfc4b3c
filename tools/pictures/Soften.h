#pragma once

#include <QImage>
#include <cstdint>

namespace velistra::pictures {

// Three passes of a box blur approximate a Gaussian; done by hand so that
// the result is the same on every machine.
QImage blurred(const QImage &image, int radius);

// Repeatable pseudo-random numbers for scattering shapes and grain.
class Scatter
{
public:
    explicit Scatter(std::uint32_t seed) : m_state(seed ? seed : 1u) {}

    // Uniform in [low, high).
    double between(double low, double high);

private:
    std::uint32_t next();

    std::uint32_t m_state;
};

} // namespace velistra::pictures

#include "HannWindow.h"

#include <cmath>
#include <numbers>

namespace quilvaron {

void HannWindow::resize(int n)
{
    if (n < 1 || n == size())
        return;
    coefficients.resize(static_cast<std::size_t>(n));
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / n));
        coefficients[static_cast<std::size_t>(i)] = static_cast<float>(w);
        sum += w;
    }
    coefficientSum = static_cast<float>(sum);
}

void HannWindow::apply(const float* in, float* out) const
{
    const float* w = coefficients.data();
    const std::size_t n = coefficients.size();
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[i] * w[i];
}

} // namespace quilvaron

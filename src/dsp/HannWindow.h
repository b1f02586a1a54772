#pragma once

#include <vector>

namespace quilvaron {

// The periodic Hann window, w[i] = 0.5 (1 - cos(2 pi i / n)), with the sum of
// its coefficients. Empty (sum 0) until the first resize().
class HannWindow {
public:
    // Makes n coefficients (n >= 1) unless it already has n.
    void resize(int n);

    // out[i] = in[i] * w[i] for every coefficient.
    void apply(const float* in, float* out) const;

    int size() const { return static_cast<int>(coefficients.size()); }
    float sum() const { return coefficientSum; }
    const float* data() const { return coefficients.data(); }

private:
    std::vector<float> coefficients;
    float coefficientSum = 0.0f;
};

} // namespace quilvaron

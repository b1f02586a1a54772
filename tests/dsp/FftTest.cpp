/*
 * Checks powerSpectrum() and the in-place complexFft() against signals with a known spectrum and
 * against a direct double-precision Fourier sum. An Fft is built for one length, and powerOf()
 * makes a fresh one per call, so no state passes between inputs. The power is one-sided: the
 * magnitude is scaled by 2 / windowSum, halved at DC and Nyquist, then squared. With a window sum
 * that is not positive the scale is 1, though the halving at the two ends remains.
 */
#include "Fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using quilvaron::Fft;

namespace {

constexpr double kPi = std::numbers::pi;

// The output is filled with -1, which no power can be, so a bin left unwritten cannot pass for a
// zero.
std::vector<float> powerOf(const std::vector<float>& in, float windowSum)
{
    Fft fft(static_cast<int>(in.size()));
    std::vector<float> out(in.size() / 2 + 1, -1.0f);
    fft.powerSpectrum(in.data(), windowSum, out.data());
    return out;
}

// The one-sided power by the definition, in double.
std::vector<double> referencePower(const std::vector<float>& in, double windowSum)
{
    const std::size_t n = in.size();
    const double g = windowSum > 0 ? 2.0 / windowSum : 1.0;
    std::vector<double> power(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        std::complex<double> sum = 0;
        // The phase repeats every n steps, so j * k is reduced modulo n before the division. This
        // keeps the angle within one turn and the reference precise at large indices.
        for (std::size_t j = 0; j < n; ++j)
            sum += static_cast<double>(in[j]) * std::polar(1.0, -2.0 * kPi * double(j * k % n) / double(n));
        // DC and Nyquist have no mirrored partner in the other half of the spectrum, so the factor
        // 2 in the gain must not apply to them.
        const double edge = (k == 0 || k == n / 2) ? 0.5 : 1.0;
        const double amplitude = std::abs(sum) * g * edge;
        power[k] = amplitude * amplitude;
    }
    return power;
}

} // namespace

TEST(Fft, ZerosGiveAZeroSpectrum)
{
    for (const float v : powerOf(std::vector<float>(64, 0.0f), 64.0f))
        EXPECT_EQ(v, 0.0f);
}

TEST(Fft, AConstantLandsWholeInTheDcBin)
{
    // The sum is 256, scaled by 2 / 256 and halved at DC, which gives a power of 1.
    const auto out = powerOf(std::vector<float>(256, 1.0f), 256.0f);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    for (std::size_t k = 1; k < out.size(); ++k)
        EXPECT_NEAR(out[k], 0.0f, 1e-10f) << "bin " << k;
}

TEST(Fft, ACosineOnABinCentreGivesItsPowerInThatBinOnly)
{
    constexpr int n = 1024;
    // 1 and 511 are the bins next to DC and Nyquist, where wrongly applied edge halving would
    // show.
    for (const int bin : {1, 7, 100, 255, 511}) {
        std::vector<float> in(n);
        // A whole number of cycles fits the block, so nothing leaks into other bins. The magnitude
        // n / 2 times 2 / n gives 1.
        for (int j = 0; j < n; ++j)
            in[j] = static_cast<float>(std::cos(2.0 * kPi * bin * j / n));
        const auto out = powerOf(in, float(n));
        for (int k = 0; k <= n / 2; ++k)
            EXPECT_NEAR(out[k], k == bin ? 1.0f : 0.0f, 2e-6f) << "cosine at " << bin << ", bin " << k;
    }
}

TEST(Fft, AnAlternatingSignalLandsInTheNyquistBin)
{
    std::vector<float> in(512);
    for (std::size_t j = 0; j < in.size(); ++j)
        in[j] = j % 2 ? -1.0f : 1.0f;
    const auto out = powerOf(in, 512.0f);
    EXPECT_NEAR(out[256], 1.0f, 1e-6f);
    for (int k = 0; k < 256; ++k)
        EXPECT_NEAR(out[k], 0.0f, 1e-10f) << "bin " << k;
}

TEST(Fft, MatchesTheDefinitionOnNoise)
{
    // The fixed seed makes the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (const int n : {2, 4, 8, 64, 1024}) {
        std::vector<float> in(static_cast<std::size_t>(n));
        for (float& s : in)
            s = uniform(random);
        // n / 2 is the sum of a periodic Hann window of this length. The other two values take the
        // branch with unit scale.
        for (const float windowSum : {float(n) / 2.0f, 0.0f, -3.0f}) {
            const auto ours = powerOf(in, windowSum);
            const auto reference = referencePower(in, windowSum);
            const double largest = *std::max_element(reference.begin(), reference.end());
            for (std::size_t k = 0; k < ours.size(); ++k) {
                // The share of the largest bin covers weak bins, where float rounding from strong
                // bins can exceed 1e-4 of the bin's own power.
                const double tolerance = 1e-4 * reference[k] + 1e-5 * largest;
                EXPECT_NEAR(ours[k], reference[k], tolerance) << "n " << n << " windowSum " << windowSum << " bin " << k;
            }
        }
    }
}

TEST(Fft, WithoutAPositiveWindowSumTheScaleIsOne)
{
    // A cosine of amplitude 1 at bin 3 of 64 has |X| = 32; the constant 0.5 has |X| = 32 at DC.
    std::vector<float> in(64);
    for (int j = 0; j < 64; ++j)
        in[j] = 0.5f + static_cast<float>(std::cos(2.0 * kPi * 3 * j / 64));
    for (const float windowSum : {0.0f, -1.0f}) {
        const auto out = powerOf(in, windowSum);
        EXPECT_NEAR(out[3], 32.0f * 32.0f, 1e-2f);
        EXPECT_NEAR(out[0], 16.0f * 16.0f, 1e-2f); // |X| / 2 at DC
    }
}

TEST(Fft, TwoSamplesWriteOnlyTheirTwoBins)
{
    Fft fft(2);
    EXPECT_EQ(fft.halfSize(), 1);
    const float in[2] = {3.0f, 1.0f};
    // The third element lies past the two bins of a 2-point transform. Its -7 must survive, or the
    // transform wrote beyond n / 2 + 1 values.
    float out[3] = {-1.0f, -1.0f, -7.0f};
    fft.powerSpectrum(in, 2.0f, out);
    EXPECT_FLOAT_EQ(out[0], 4.0f); // ((3 + 1) / 2)^2
    EXPECT_FLOAT_EQ(out[1], 1.0f); // ((3 - 1) / 2)^2
    EXPECT_EQ(out[2], -7.0f);
}

TEST(Fft, ComplexTransformMatchesTheDefinition)
{
    constexpr int points = 16;
    // A real transform of 32 samples works through a complex one of half that length, so
    // complexFft() takes 16 points.
    Fft fft(2 * points);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> re(points), im(points);
    for (int i = 0; i < points; ++i) {
        re[i] = uniform(random);
        im[i] = uniform(random);
    }
    // The transform overwrites its arguments, so the reference sum needs copies taken beforehand.
    const auto inputRe = re;
    const auto inputIm = im;
    fft.complexFft(re.data(), im.data());
    for (int k = 0; k < points; ++k) {
        std::complex<double> sum = 0;
        for (int j = 0; j < points; ++j)
            sum += std::complex<double>(inputRe[j], inputIm[j]) * std::polar(1.0, -2.0 * kPi * (j * k % points) / points);
        EXPECT_NEAR(re[k], sum.real(), 1e-5) << "point " << k;
        EXPECT_NEAR(im[k], sum.imag(), 1e-5) << "point " << k;
    }
}

/*
 * Checks how rebuild() cuts a frequency range into logarithmic bands of FFT bins, and how
 * aggregate() turns a power spectrum into one decibel value per band. Every test starts from the
 * helper below, which rebuilds a mapper before its bands are read. The aggregate() tests then fill
 * a power array of fftSize / 2 + 1 values and compare the output with a sum or an interpolation
 * worked out here, plus the band's tilt.
 */
#include "BandMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using quilvaron::BandMapper;

namespace {

// The band edges stay at 40 to 16000 Hz whatever the arguments. Changing the rate or the FFT size
// changes the bin width alone, and so which bins a band holds.
BandMapper programBands(double sampleRate = 48000.0, int fftSize = 4096)
{
    BandMapper mapper;
    mapper.rebuild(28, fftSize, sampleRate, 40.0f, 16000.0f);
    return mapper;
}

} // namespace

TEST(BandMapper, TwentyEightBandsAt48kHz)
{
    const BandMapper mapper = programBands();
    ASSERT_EQ(mapper.bands().size(), 28u);
    // These bins lie at about 23.4 and 18000 Hz, so the usable range is wider than the 40 to 16000
    // Hz the bands cover.
    EXPECT_EQ(mapper.minimumBin(), 2);
    EXPECT_EQ(mapper.maximumBin(), 1536);

    // Band 14 runs from 800 to 990.9 Hz, which is 68.27 to 84.55 in bins. The lower edge rounds up
    // and the upper one down, giving 69 to 84.
    struct Expected {
        int band;
        float centreHz;
        float tiltDb;
        int firstBin;
        int lastBin;
    };
    // Edges 40 x 400^(i / 28) Hz; binHz 11.71875.
    for (const Expected& e : {Expected{0, 44.5f, -9.73f, 4, 4}, Expected{14, 890.3f, -0.25f, 69, 84},
                              Expected{27, 14376.5f, 5.77f, 1103, 1365}}) {
        const BandMapper::Band& band = mapper.bands()[static_cast<std::size_t>(e.band)];
        EXPECT_NEAR(band.centreHz, e.centreHz, 0.05f) << "band " << e.band;
        EXPECT_NEAR(band.tiltDb, e.tiltDb, 0.005f) << "band " << e.band;
        EXPECT_EQ(band.firstBin, e.firstBin) << "band " << e.band;
        EXPECT_EQ(band.lastBin, e.lastBin) << "band " << e.band;
        EXPECT_FLOAT_EQ(band.centreBin, band.centreHz / 11.71875f);
    }
}

TEST(BandMapper, AdjacentBandsShareTheirEdges)
{
    const BandMapper mapper = programBands();
    for (std::size_t i = 1; i < mapper.bands().size(); ++i) {
        const auto& below = mapper.bands()[i - 1];
        const auto& above = mapper.bands()[i];
        EXPECT_GT(above.centreHz, below.centreHz);
        // A band that holds no bin has lastBin below firstBin, so its bin numbers say nothing
        // about order and the pair is skipped.
        if (below.lastBin >= below.firstBin && above.lastBin >= above.firstBin) {
            EXPECT_LE(below.lastBin, above.firstBin) << "band " << i;
        }
    }
}

TEST(BandMapper, TheLowCutFadesOutBetween80And160Hz)
{
    // Octave tilt alone at the band centres, and the extra cut below 160 Hz.
    const BandMapper mapper = programBands();
    for (const auto& band : mapper.bands()) {
        const float octave = 1.5f * std::log2(band.centreHz / 1000.0f);
        // The full 3 dB applies below 80 Hz and fades linearly to nothing at 160 Hz. The band
        // centred near 84.6 Hz still gets about 2.83 dB.
        float cut = 0.0f;
        if (band.centreHz < 80.0f)
            cut = 3.0f;
        else if (band.centreHz < 160.0f)
            cut = 3.0f * (1.0f - (band.centreHz - 80.0f) / 80.0f);
        EXPECT_NEAR(band.tiltDb, octave - cut, 1e-5f) << band.centreHz << " Hz";
    }
}

TEST(BandMapper, ABadFormatLeavesNoBands)
{
    // Starting with 28 bands shows that a bad format drops the bands already there.
    BandMapper mapper = programBands();
    mapper.rebuild(0, 4096, 48000.0, 40.0f, 16000.0f);
    EXPECT_TRUE(mapper.bands().empty());
    mapper.rebuild(28, 0, 48000.0, 40.0f, 16000.0f);
    EXPECT_TRUE(mapper.bands().empty());
    mapper.rebuild(28, 4096, 0.0, 40.0f, 16000.0f);
    EXPECT_TRUE(mapper.bands().empty());
}

TEST(BandMapper, SilenceReadsMinus120PlusTheTilt)
{
    const BandMapper mapper = programBands();
    // A 4096-point FFT has 2049 bins from DC to Nyquist. With no power in them, the 1e-12 floor
    // gives -120 dB, so band 0 reads about -129.73 with its tilt.
    const std::vector<float> power(2049, 0.0f);
    std::vector<float> db(28);
    mapper.aggregate(power.data(), db.data());
    for (std::size_t b = 0; b < db.size(); ++b)
        EXPECT_NEAR(db[b], -120.0f + mapper.bands()[b].tiltDb, 1e-4f) << "band " << b;
}

TEST(BandMapper, ABandSumsThePowerOfItsBins)
{
    const BandMapper mapper = programBands();
    std::vector<float> power(2049, 0.0f);
    const auto& band = mapper.bands()[14];
    for (int k = band.firstBin; k <= band.lastBin; ++k)
        power[static_cast<std::size_t>(k)] = 1e-3f;
    power[0] = 1.0f;    // DC belongs to no band
    power[2000] = 1.0f; // above the highest usable bin
    std::vector<float> db(28);
    mapper.aggregate(power.data(), db.data());
    // Sixteen bins of 1e-3 add up to 0.016, about -17.96 dB before the tilt. An average over the
    // bins would read -30 dB instead.
    const float expected = 10.0f * std::log10((band.lastBin - band.firstBin + 1) * 1e-3f) + band.tiltDb;
    EXPECT_NEAR(db[14], expected, 1e-3f);
    // Band 13 ends at bin 68, right below the filled bins, so any spill over the shared edge would
    // lift it off the floor.
    EXPECT_NEAR(db[13], -120.0f + mapper.bands()[13].tiltDb, 1e-3f);
    EXPECT_NEAR(db[27], -120.0f + mapper.bands()[27].tiltDb, 1e-3f);
}

TEST(BandMapper, ABandNarrowerThanABinInterpolatesAtItsCentre)
{
    // With 1024 points at 48 kHz (binHz 46.875) band 1, 49.5..61.3 Hz, holds no bin.
    BandMapper mapper = programBands(48000.0, 1024);
    const auto& band = mapper.bands()[1];
    // In bins the band runs from about 1.06 to 1.31, with no whole number between, so there is
    // nothing to sum.
    ASSERT_LT(band.lastBin, band.firstBin);
    const int c = static_cast<int>(band.centreBin);
    const float f = band.centreBin - static_cast<float>(c);
    // The centre lies at about bin 1.18, between the two bins filled below. With f near 0.18 the
    // interpolated power is about 3.47e-4.
    ASSERT_EQ(c, 1);

    std::vector<float> power(513, 0.0f);
    power[1] = 4e-4f;
    power[2] = 1e-4f;
    std::vector<float> db(28);
    mapper.aggregate(power.data(), db.data());
    const float v = (1.0f - f) * 4e-4f + f * 1e-4f;
    EXPECT_NEAR(db[1], 10.0f * std::log10(v + 1e-12f) + band.tiltDb, 1e-4f);
}

// Paints the splash illustration: a dark night over which sound travels as
// glowing strands, rising from a bank of level bars along the bottom. The
// picture is made at build time from this program alone, so the same source
// always gives the same picture.
//   quilvaron-splash-art <output.jpg>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int width = 1448;
constexpr int height = 1086;

// A small fixed-seed generator, so that the stars fall where they fell last time.
class Dice {
public:
    double next()
    {
        // Unsigned arithmetic wraps at 2^64, which is the generator's modulus, so the overflow
        // here is wanted and well defined.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 53 bits, as many as a double holds exactly, so the result is at least 0
        // and always below 1.
        return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    }

private:
    std::uint64_t state = 0x5eed2026ULL;
};

void paintSky(QPainter& p)
{
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0.0, QColor(0x06, 0x07, 0x10));
    sky.setColorAt(0.55, QColor(0x0c, 0x10, 0x24));
    sky.setColorAt(1.0, QColor(0x09, 0x0a, 0x12));
    p.fillRect(0, 0, width, height, sky);

    QRadialGradient glow(QPointF(width * 0.58, height * 0.78), width * 0.62);
    glow.setColorAt(0.0, QColor(0x26, 0x7a, 0xc8, 120));
    glow.setColorAt(0.45, QColor(0x3a, 0x2a, 0x8c, 50));
    glow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(0, 0, width, height, glow);
}

void paintStars(QPainter& p)
{
    // Local, so each call restarts the sequence. A star takes four draws in the order x, y, size,
    // alpha; one draw more or fewer would move the stars after it.
    Dice dice;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 420; ++i) {
        const double x = dice.next() * width;
        const double y = dice.next() * height * 0.62;
        // The sixth power keeps large stars rare: a draw of 0.5 gives a radius of about 0.64, a
        // draw of 0.9 about 1.98, and none reaches 3.2.
        const double size = 0.6 + std::pow(dice.next(), 6.0) * 2.6;
        // Stars fade towards the horizon. As y / height stays below 0.62, the last factor stays
        // above 0.38, and alpha lies between 40 and 189.
        const int alpha = 40 + static_cast<int>(dice.next() * 150.0 * (1.0 - y / height));
        p.setBrush(QColor(0xdd, 0xe6, 0xff, alpha));
        p.drawEllipse(QPointF(x, y), size, size);
    }
}

// One strand: a travelling wave whose amplitude swells towards the middle.
QPainterPath strandPath(double baseY, double amplitude, double cycles, double phase)
{
    QPainterPath path;
    // Starts and ends 20 pixels outside the picture, which hides the round caps of the widest pen,
    // 13 pixels in radius.
    for (int x = -20; x <= width + 20; x += 4) {
        const double u = static_cast<double>(x) / width;
        // Without the clamp the sine would turn negative beyond the edges and flip the wave there.
        const double envelope = std::sin(M_PI * std::clamp(u, 0.0, 1.0));
        const double y = baseY
            - amplitude * envelope * std::sin(2.0 * M_PI * cycles * u + phase)
            - amplitude * 0.35 * envelope * std::sin(2.0 * M_PI * cycles * 2.7 * u + phase * 1.9);
        if (x == -20)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}

void paintStrands(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    // Adds light instead of covering, so crossing strands brighten. The mode has to be put back at
    // the end, since the bars and the vignette rely on ordinary blending.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    const int strands = 14;
    for (int i = 0; i < strands; ++i) {
        const double t = static_cast<double>(i) / (strands - 1);
        const QColor hue = QColor::fromHsvF(std::fmod(0.58 + 0.28 * t, 1.0), 0.75, 1.0);
        const QPainterPath path = strandPath(height * (0.60 + 0.05 * std::sin(t * 5.0)), 90.0 + 120.0 * t,
                                             1.4 + 0.5 * t, t * 2.3);
        // A wide faint pass for the glow, then the bright core.
        for (const auto& [penWidth, alpha] : {std::pair{26.0, 10}, {12.0, 22}, {5.0, 60}, {1.6, 200}}) {
            QColor c = hue;
            c.setAlpha(alpha);
            p.setPen(QPen(c, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(path);
        }
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void paintBars(QPainter& p)
{
    const int bars = 28;
    const double margin = width * 0.30;
    const double span = width - margin - width * 0.04;
    const double step = span / bars;
    const double floor = height * 0.93;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < bars; ++i) {
        const double u = static_cast<double>(i) / (bars - 1);
        // The added term lies between 0 and 0.75, so level stays between 0.25 and 1 and a bar is
        // about 60 to 239 pixels tall.
        const double level = 0.25 + 0.75 * std::pow(std::sin(M_PI * (0.15 + 0.8 * u)), 2.0)
            * (0.6 + 0.4 * std::sin(u * 17.0));
        const double barHeight = level * height * 0.22;
        const QRectF bar(margin + i * step + step * 0.18, floor - barHeight, step * 0.64, barHeight);
        QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
        fill.setColorAt(0.0, QColor(0x7f, 0xc4, 0xff, 200));
        fill.setColorAt(1.0, QColor(0x26, 0x7a, 0xc8, 40));
        p.setBrush(fill);
        p.drawRoundedRect(bar, step * 0.2, step * 0.2);
    }
}

void paintVignette(QPainter& p)
{
    // The radius is 1086 pixels and the corners lie 905 from the centre, at 0.83 of it, so they
    // get an alpha of about 99 rather than the full 170.
    QRadialGradient vignette(QPointF(width / 2.0, height / 2.0), width * 0.75);
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1.0, QColor(0, 0, 0, 170));
    p.fillRect(0, 0, width, height, vignette);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quilvaron-splash-art <output.jpg>\n");
        return 2;
    }
    QImage picture(width, height, QImage::Format_RGB32);
    {
        // The sky has to come first: a new QImage holds uninitialised pixels, and its opaque fill
        // covers them. The block ends the painter before the picture is written.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        paintSky(p);
        paintStars(p);
        paintStrands(p);
        paintBars(p);
        paintVignette(p);
    }
    // Naming the format makes the output a JPEG whatever the extension of the path.
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "jpeg");
    writer.setQuality(88);
    if (!writer.write(picture)) {
        std::fprintf(stderr, "quilvaron-splash-art: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}

#pragma once

#include <QGlyphRun>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QWidget>

#include <array>
#include <bitset>
#include <vector>

namespace quilvaron {

// Lines of plain text that change many times a second, such as the figures of
// the diagnostics window. Each line keeps its glyphs until its text changes;
// setting the text it already shows does nothing, a changed line repaints
// only its own strip (and of that only from its first changed character to
// its last, where the characters around keep their places), and the window is
// laid out again only when the size the lines need has changed.
//
// A changed line is shaped by the text layout only while it holds a character
// or a pair of neighbouring characters not seen shaped before: a line made of
// characters and pairs the layout has already placed one glyph per character,
// each at the one before plus its advance, is set from those glyphs directly,
// exactly where the layout would put them.
class FigureLines : public QWidget {
public:
    explicit FigureLines(QWidget* parent = nullptr);

    // Lines are separated by "\n".
    void setText(const QString& text);
    QString text() const { return shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QString text;
        QList<QGlyphRun> glyphs;
        qreal width = 0;   // up to the last character that is not a space
        qreal advance = 0; // up to the end
    };

    // The printable ASCII characters' glyphs in the widget's font, and which
    // neighbouring pairs of them the layout has been seen to leave alone.
    struct Glyphs {
        static constexpr int first = 0x20;
        static constexpr int count = 0x7f - first;
        QRawFont font;
        std::array<quint32, count> index{};
        std::array<qreal, count> advance{};
        std::array<bool, count> usable{};
        std::bitset<count * count> plainPairs;
        qreal baseline = 0;
        // How far the ink of a glyph may reach past its advance, and a pixel.
        int inkMargin = 1;
    };

    void learnGlyphs();
    void layOut(Line& line, const QString& text);
    bool setFromGlyphs(Line& line, QStringView text) const;
    void shape(Line& line, const QString& text);
    QRect lineRect(int index) const;
    QRect changedRect(int index, const Line& before, const Line& after) const;
    int top() const;
    QSize neededSize() const;

    QString shown;
    std::vector<Line> lines;
    QSize needed;
    Glyphs glyphs;
};

} // namespace quilvaron

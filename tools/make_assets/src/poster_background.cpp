/*
 * Paints the poster backdrop in layers on an opaque RGB32 image: a vertical gradient, three glows,
 * three bundles of wavy lines and a dot lattice, followed by noise added straight to the pixels.
 * Positions are fractions of the width and height, and line spacing, swing and dot sizes scale
 * with width / 1080. The noise starts from a fixed seed.
 */
#include "drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Alpha falls from `alpha` at the centre to a third of it at 45% of the radius and to zero at the
// rim. The whole area can be filled because a gradient pads with its last stop, which is
// transparent here. The third is an integer division: 46 gives 15.
void glow(QPainter &p, const QRectF &area, QPointF centre, double radius, QColor color, int alpha)
{
    QRadialGradient g(centre, radius);
    color.setAlpha(alpha);
    g.setColorAt(0.0, color);
    color.setAlpha(alpha / 3);
    g.setColorAt(0.45, color);
    color.setAlpha(0);
    g.setColorAt(1.0, color);
    p.fillRect(area, g);
}

// A bundle of flowing lines: each line is the sum of two sines whose phase
// drifts from line to line, so the bundle reads as a swell.
void waveBundle(QPainter &p, double width, double top, double spacing, int lines, double amp,
                double periods, double drift, QColor color, int maxAlpha)
{
    for (int k = 0; k < lines; ++k) {
        // The max keeps a bundle of one line from dividing by zero.
        const double t = double(k) / std::max(1, lines - 1);
        const double weight = std::sin(t * kPi); // brightest in the middle
        QPainterPath path;
        const int steps = 240;
        for (int i = 0; i <= steps; ++i) {
            const double u = double(i) / steps;
            // The path runs from 40 pixels left of the image to 40 pixels right of it, so the line
            // ends stay out of sight.
            const double x = -40 + (width + 80) * u;
            const double y = top + k * spacing
                + amp * std::sin(2 * kPi * periods * u + k * drift)
                + amp * 0.35 * std::sin(2 * kPi * periods * 2.3 * u - k * drift * 0.6);
            if (i == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        // The outermost lines have weight 0 and get alpha 10; the middle ones come close to
        // `maxAlpha`.
        color.setAlpha(int(std::lround(10 + (maxAlpha - 10) * weight)));
        p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
}

} // namespace

QImage renderPosterBackground(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    const QRectF area(0, 0, width, height);
    {
        // This block ends the painter before the noise loop edits the same image through
        // `scanLine`.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);

        QLinearGradient base(0, 0, 0, height);
        base.setColorAt(0.0, QColor(0x0C, 0x17, 0x38));
        base.setColorAt(0.45, QColor(0x07, 0x0D, 0x1C));
        base.setColorAt(1.0, QColor(0x0A, 0x14, 0x30));
        p.fillRect(area, base);

        glow(p, area, {width * 0.72, height * 0.16}, width * 0.75, QColor(0x2E, 0x5C, 0xFF), 120);
        glow(p, area, {width * 0.12, height * 0.72}, width * 0.70, QColor(0x00, 0xD7, 0xF4), 46);
        glow(p, area, {width * 0.90, height * 0.95}, width * 0.60, QColor(0x2E, 0x5C, 0xFF), 70);

        const double s = width / 1080.0;
        waveBundle(p, width, height * 0.14, 14 * s, 16, 46 * s, 1.1, 0.22,
                   QColor(0x82, 0xA4, 0xFF), 42);
        waveBundle(p, width, height * 0.70, 16 * s, 22, 60 * s, 0.9, 0.18,
                   QColor(0x82, 0xA4, 0xFF), 52);
        waveBundle(p, width, height * 0.80, 18 * s, 12, 50 * s, 1.3, -0.25,
                   QColor(0x00, 0xD7, 0xF4), 30);

        // A fine dot lattice in the top corner, fading out diagonally.
        p.setPen(Qt::NoPen);
        const double step = 36 * s;
        for (double y = step; y < height * 0.42; y += step) {
            for (double x = width * 0.45; x < width; x += step) {
                // At x = 0.725 width and y = 0.21 height this is 0.5 - 0.5 + 0.2 = 0.2, so the dot
                // gets alpha 7.
                const double fade = std::clamp((x / width - 0.45) / 0.55 - y / (height * 0.42) + 0.2,
                                               0.0, 1.0);
                if (fade <= 0)
                    continue;
                p.setBrush(QColor(0xB8, 0xC3, 0xFF, int(std::lround(34 * fade))));
                p.drawEllipse(QPointF(x, y), 1.6 * s, 1.6 * s);
            }
        }
    }

    // A little deterministic noise breaks up banding in the smooth gradients
    // before JPEG compression.
    quint32 state = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Unsigned overflow wraps, which the generator relies on. The top byte is used because
            // the low bits of such a sequence repeat quickly; modulo 5 minus 2 gives -2 to 2. One
            // value shifts all three channels, so the noise changes brightness rather than hue.
            state = state * 1664525u + 1013904223u;
            const int n = int((state >> 24) % 5) - 2;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

} // namespace assetgen

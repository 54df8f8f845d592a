/*
 * Draws the logo with QPainter on a transparent canvas. All shapes use a fixed 512-unit square
 * that one scale call maps to the requested size, so positions, radii and pen widths are in those
 * units, not pixels. Layers go from back to front: tile, sheen, halo, moon, waves. Sizes below 40
 * use their own set of measurements and leave out the halo.
 */
#include "drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace assetgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A wave line across the tile: `periods` periods of a sine wave.
QPainterPath wavePath(double x0, double x1, double y, double amplitude, double periods)
{
    QPainterPath path;
    const int steps = 96;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double x = x0 + (x1 - x0) * t;
        // Image y grows downwards, so subtracting makes the wave rise first. With y 248, amplitude
        // 24 and 1.5 periods, step 16 is a quarter period in and reaches the crest at 224.
        const double yy = y - amplitude * std::sin(t * 2.0 * kPi * periods);
        if (i == 0)
            path.moveTo(x, yy);
        else
            path.lineTo(x, yy);
    }
    return path;
}

} // namespace

QImage transparentCanvas(int width, int height)
{
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before drawing.
    img.fill(Qt::transparent);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    return img;
}

QImage renderLogo(int size)
{
    QImage img = transparentCanvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 512.0, size / 512.0);
    const bool small = size < 40;

    // Tile: the accent blue, lighter at the top left.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, 512, 512), 116, 116);
    QLinearGradient base(0, 0, 512, 512);
    base.setColorAt(0.0, QColor(0x4F, 0x7B, 0xFF));
    base.setColorAt(0.5, QColor(0x2E, 0x5C, 0xFF));
    base.setColorAt(1.0, QColor(0x17, 0x2C, 0xA8));
    p.fillPath(tile, base);
    // From here on the clip keeps the full-square fills of sheen and halo, and everything after
    // them, inside the rounded corners, which stay transparent.
    p.setClipPath(tile);

    QRadialGradient sheen(QPointF(120, 60), 420);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 60));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, 512, 512), sheen);

    // Moon, with a soft cyan halo.
    const QPointF moon = small ? QPointF(352, 136) : QPointF(360, 128);
    const double moonR = small ? 62 : 50;
    if (!small) {
        QRadialGradient halo(moon, moonR * 2.4);
        halo.setColorAt(0.0, QColor(0x00, 0xD7, 0xF4, 90));
        halo.setColorAt(1.0, QColor(0x00, 0xD7, 0xF4, 0));
        p.fillRect(QRectF(0, 0, 512, 512), halo);
    }
    QLinearGradient moonFill(moon.x() - moonR, moon.y() - moonR, moon.x() + moonR, moon.y() + moonR);
    moonFill.setColorAt(0.0, QColor(0xE6, 0xFC, 0xFF));
    moonFill.setColorAt(1.0, QColor(0x00, 0xD7, 0xF4));
    // Without this the painter's default pen would outline the moon.
    p.setPen(Qt::NoPen);
    p.setBrush(moonFill);
    p.drawEllipse(moon, moonR, moonR);

    // Tide: wave lines, brightest on top.
    struct Wave {
        double y, amplitude;
        QColor color;
    };
    const QList<Wave> waves = small
        ? QList<Wave>{{270, 30, QColor(255, 255, 255)},
                      {376, 30, QColor(0xB8, 0xC3, 0xFF, 200)}}
        : QList<Wave>{{248, 24, QColor(255, 255, 255)},
                      {320, 24, QColor(0xB8, 0xC3, 0xFF, 215)},
                      {392, 24, QColor(0xB8, 0xC3, 0xFF, 120)}};
    // At 16 pixels one unit is 1/32 pixel, so a width of 56 gives a 1.75-pixel line where 34 would
    // give barely one.
    const double width = small ? 56 : 34;
    for (const Wave &w : waves) {
        QPen pen(w.color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        // Clears the moon's gradient brush; drawPath would otherwise also fill the area between
        // each wave and its chord.
        p.setBrush(Qt::NoBrush);
        p.drawPath(wavePath(small ? 110 : 104, small ? 402 : 408, w.y, w.amplitude, small ? 1.0 : 1.5));
    }
    p.end();
    return img;
}

} // namespace assetgen

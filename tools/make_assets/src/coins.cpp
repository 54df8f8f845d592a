/*
 * Paints round coin badges into square images, one for each entry of a fixed style table. A style
 * carries a disc colour, an ink and a mark string, and the form of that string decides whether
 * renderCoin calls a vector drawing, sets the tilted bitcoin sign or fits letters to the disc.
 * Everything is laid out on a 128 x 128 grid that the painter scales to the requested size, so the
 * coordinates below never depend on the output resolution. The drawing functions share one painter
 * and leave their pen and brush behind, so each sets what it needs before drawing.
 */
#include "drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace assetgen {
namespace {

// M_PI is not part of standard C++, so the angle sums in markLink and markDot use this constant.
constexpr double kPi = 3.14159265358979323846;

// Moves each channel from a towards b by the fraction t: 0 gives a, 1 gives b. A red of 247 mixed
// with white at 0.14 becomes 247 + 8 * 0.14, about 248. Alpha is not carried over, so the result
// is opaque.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// Takes the corners in drawing order.
QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // Adds the edge from the last corner back to the first. A fill would close itself, but a
    // stroked outline would otherwise lack that side and end in caps instead of a join.
    path.closeSubpath();
    return path;
}

// Text as an outline, scaled to fit `box` (height capped by `maxHeight`) and
// centred on its visible extent, rotated by `degrees` about the centre.
QPainterPath textPath(const QString &text, const QFont &font, const QPointF &centre,
                      double maxWidth, double maxHeight, double degrees = 0)
{
    QPainterPath raw;
    raw.addText(0, 0, font, text);
    const QRectF r = raw.boundingRect();
    // Blank text or an empty string has no extent, and the divisions below would be by zero.
    if (r.isEmpty())
        return raw;
    // The smaller ratio wins, so the outline fits both limits without distortion. An outline of
    // 300 x 150 with limits 84 and 33 gives min(0.28, 0.22) = 0.22, hence 66 x 33. The limits
    // apply before rotation, so tilted text can reach past them.
    const double scale = std::min(maxWidth / r.width(), maxHeight / r.height());
    QTransform t;
    // QTransform applies the last call to the points first: the outline's centre moves to the
    // origin, is scaled and rotated there, and only then goes to `centre`. In another order the
    // text would turn or scale about its baseline start and drift off centre.
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    t.scale(scale, scale);
    t.translate(-r.center().x(), -r.center().y());
    return t.map(raw);
}

// --- drawn marks, on a 128 x 128 grid -----------------------------------

void markEth(QPainter &p, const QColor &ink)
{
    // The right-hand facets use the same ink at alpha 175 of 255, so the disc shows through and
    // they look shaded on any disc colour.
    const QColor shade = withAlpha(ink, 175);
    p.setPen(Qt::NoPen);
    p.fillPath(polygonPath({{64, 16}, {64, 78}, {35, 64}}), ink);
    p.fillPath(polygonPath({{64, 16}, {93, 64}, {64, 78}}), shade);
    // The lower half starts 6 to 7 units below the upper one, at 70 against 64 on the sides and 85
    // against 78 in the middle, which leaves a band of disc between them.
    p.fillPath(polygonPath({{35, 70}, {64, 112}, {64, 85}}), ink);
    p.fillPath(polygonPath({{93, 70}, {64, 85}, {64, 112}}), shade);
}

void markSol(QPainter &p)
{
    // Runs from the lower left to the upper right. The three bars are filled as one path, so the
    // colours flow across all of them instead of restarting in each. The style's ink plays no part
    // here.
    QLinearGradient g(30, 96, 98, 32);
    g.setColorAt(0.0, QColor(0x99, 0x45, 0xFF));
    g.setColorAt(0.55, QColor(0x19, 0xC2, 0xE8));
    g.setColorAt(1.0, QColor(0x14, 0xF1, 0x95));
    const double h = 14, skew = 12, x0 = 30, x1 = 98;
    QPainterPath bars;
    // top and bottom lean one way, the middle bar the other.
    bars.addPath(polygonPath({{x0 + skew, 36}, {x1, 36}, {x1 - skew, 36 + h}, {x0, 36 + h}}));
    // With a height of 14 the bars cover 36 to 50, 57 to 71 and 78 to 92, so both gaps are 7
    // units.
    bars.addPath(polygonPath({{x0, 57}, {x1 - skew, 57}, {x1, 57 + h}, {x0 + skew, 57 + h}}));
    bars.addPath(polygonPath({{x0 + skew, 78}, {x1, 78}, {x1 - skew, 78 + h}, {x0, 78 + h}}));
    p.fillPath(bars, g);
}

void markUsdc(QPainter &p, const QColor &ink, const FontSet &fonts)
{
    QPen pen(ink, 7, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(26, 26, 76, 76);
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. This arc
    // covers 120 to 240 degrees on the left and the next one -60 to 60 on the right, leaving
    // openings at the top and bottom.
    p.drawArc(ring, 120 * 16, 120 * 16);
    p.drawArc(ring, -60 * 16, 120 * 16);
    p.setPen(Qt::NoPen);
    p.fillPath(textPath(QStringLiteral("$"), outlineFont(fonts.sans, 700, 200), {64, 64}, 40, 56), ink);
}

void markUsdt(QPainter &p, const QColor &ink)
{
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(34, 30, 60, 16), ink);
    p.fillRect(QRectF(56, 30, 16, 72), ink);
    QPen pen(ink, 6);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(64, 61), 36, 10);
}

void markXrp(QPainter &p, const QColor &ink)
{
    QPen pen(ink, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath top;
    top.moveTo(32, 34);
    top.cubicTo(48, 52, 52, 58, 64, 58);
    top.cubicTo(76, 58, 80, 52, 96, 34);
    QPainterPath bottom;
    bottom.moveTo(32, 94);
    // Mirrors the upper curve about y = 64, each pair of heights adding up to 128. The curves come
    // as close as 58 and 70, and with a pen 11 wide their edges stop at 63.5 and 64.5, so they
    // stay just apart.
    bottom.cubicTo(48, 76, 52, 70, 64, 70);
    bottom.cubicTo(76, 70, 80, 76, 96, 94);
    p.drawPath(top);
    p.drawPath(bottom);
}

void markTon(QPainter &p, const QColor &ink)
{
    QPen pen(ink, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(polygonPath({{34, 40}, {94, 40}, {64, 98}}));
    p.drawLine(QPointF(64, 40), QPointF(64, 98));
}

void markTrx(QPainter &p, const QColor &ink)
{
    QPen pen(ink, 6.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The point m lies inside the triangle, and the lines from it to the three corners give the
    // facets.
    const QPointF a(30, 34), b(98, 50), c(58, 102), m(80, 62);
    p.drawPath(polygonPath({a, b, c}));
    p.drawLine(a, m);
    p.drawLine(m, b);
    p.drawLine(m, c);
}

void markAvax(QPainter &p, const QColor &ink)
{
    QPen pen(ink, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Filling and stroking in the same ink rounds the corners and widens each shape by half the
    // pen, 2.5 units. The feet at x = 64 and x = 72 are therefore 3 units apart, not 8.
    p.setBrush(ink);
    p.drawPath(polygonPath({{56, 32}, {80, 74}, {64, 94}, {30, 94}}));
    p.drawPath(polygonPath({{86, 70}, {100, 94}, {72, 94}}));
}

void markLink(QPainter &p, const QColor &ink)
{
    QPen pen(ink, 11, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPolygonF hex;
    for (int i = 0; i < 6; ++i) {
        const double a = kPi / 2 + i * kPi / 3;
        // The sine is subtracted because y grows downwards. The first corner, at 90 degrees, lands
        // on (64, 32), so the hexagon stands on a point.
        hex << QPointF(64 + 32 * std::cos(a), 64 - 32 * std::sin(a));
    }
    hex << hex.first();
    p.drawPolygon(hex);
}

void markDot(QPainter &p, const QColor &ink)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int i = 0; i < 6; ++i) {
        const double deg = 90 + i * 60;
        const double a = deg * kPi / 180;
        p.save();
        p.translate(64 + 33 * std::cos(a), 64 - 33 * std::sin(a));
        // QPainter turns clockwise for positive angles while the positions go counter-clockwise,
        // hence the minus. The top ellipse is not turned and lies flat; the next, at 150 degrees,
        // turns by -60, so the long axes follow the ring.
        p.rotate(-deg + 90);
        p.drawEllipse(QPointF(0, 0), 14, 8.5);
        // Drops this ellipse's shift and turn; without it they would add up from one pass to the
        // next.
        p.restore();
    }
    p.drawEllipse(QPointF(64, 64), 7, 7);
}

void markAtom(QPainter &p, const QColor &ink)
{
    QPen pen(ink, 4.5);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // An ellipse looks the same after half a turn, so turns of 0, 60 and 120 degrees space the
    // orbits evenly.
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(64, 64);
        p.rotate(i * 60);
        p.drawEllipse(QPointF(0, 0), 40, 14);
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(64, 64), 7, 7);
}

void markSui(QPainter &p, const QColor &ink)
{
    QPainterPath drop;
    drop.moveTo(64, 24);
    drop.cubicTo(72, 40, 92, 56, 92, 76);
    drop.cubicTo(92, 92, 79, 104, 64, 104);
    drop.cubicTo(49, 104, 36, 92, 36, 76);
    drop.cubicTo(36, 56, 56, 40, 64, 24);
    p.setPen(Qt::NoPen);
    p.fillPath(drop, ink);
}

void markHbar(QPainter &p, const QColor &ink)
{
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(40, 32, 12, 64), ink);
    p.fillRect(QRectF(76, 32, 12, 64), ink);
    p.fillRect(QRectF(40, 50, 48, 9), ink);
    p.fillRect(QRectF(40, 69, 48, 9), ink);
}

void markBat(QPainter &p, const QColor &ink)
{
    QPen pen(ink, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(polygonPath({{64, 30}, {98, 94}, {30, 94}}));
    p.setPen(Qt::NoPen);
    p.fillPath(polygonPath({{64, 60}, {78, 86}, {50, 86}}), ink);
}

} // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A new "draw:" name also needs a branch in renderCoin; a mark without a known prefix
// is drawn literally as text. Rows without a fourth value keep the default ink of CoinStyle.
const QList<CoinStyle> &coinStyles()
{
    static const QList<CoinStyle> styles = {
        {"btc", QColor(0xF7, 0x93, 0x1A), "glyph:btc"},
        {"eth", QColor(0x62, 0x7E, 0xEA), "draw:eth"},
        {"usdt", QColor(0x26, 0xA1, 0x7B), "draw:usdt"},
        {"usdc", QColor(0x27, 0x75, 0xCA), "draw:usdc"},
        {"sol", QColor(0x14, 0x15, 0x1C), "draw:sol"},
        {"xrp", QColor(0x23, 0x29, 0x2F), "draw:xrp"},
        {"doge", QColor(0xC2, 0xA6, 0x33), "Ð"},
        {"ada", QColor(0x00, 0x33, 0xAD), "₳"},
        {"trx", QColor(0xEB, 0x00, 0x29), "draw:trx"},
        {"ton", QColor(0x00, 0x98, 0xEA), "draw:ton"},
        {"avax", QColor(0xE8, 0x41, 0x42), "draw:avax"},
        {"link", QColor(0x2A, 0x5A, 0xDA), "draw:link"},
        {"dot", QColor(0xE6, 0x00, 0x7A), "draw:dot"},
        {"matic", QColor(0x82, 0x47, 0xE5), "M"},
        {"ltc", QColor(0x34, 0x5D, 0x9D), "Ł"},
        {"bch", QColor(0x0A, 0xC1, 0x8E), "glyph:bch"},
        {"shib", QColor(0xFF, 0xA4, 0x09), "SHIB"},
        {"uni", QColor(0xFF, 0x00, 0x7A), "UNI"},
        {"atom", QColor(0x2E, 0x31, 0x48), "draw:atom"},
        {"etc", QColor(0x32, 0x83, 0x32), "draw:eth"},
        {"fil", QColor(0x00, 0x90, 0xFF), "ƒ"},
        {"near", QColor(0x1E, 0x1F, 0x24), "N"},
        {"apt", QColor(0x1E, 0x1F, 0x24), "APT"},
        {"arb", QColor(0x21, 0x31, 0x47), "ARB", QColor(0x28, 0xA0, 0xF0)},
        {"op", QColor(0xFF, 0x04, 0x20), "OP"},
        {"inj", QColor(0x00, 0x82, 0xFA), "INJ"},
        {"sui", QColor(0x4D, 0xA2, 0xFF), "draw:sui"},
        {"sei", QColor(0x9B, 0x1C, 0x2E), "SEI"},
        {"tia", QColor(0x7B, 0x2B, 0xF9), "TIA"},
        {"pepe", QColor(0x3D, 0x81, 0x30), "PEPE"},
        {"wif", QColor(0xC9, 0xA2, 0x7E), "WIF", QColor(0x2B, 0x1D, 0x12)},
        {"bonk", QColor(0xF8, 0xA0, 0x00), "BONK"},
        {"floki", QColor(0xC8, 0x7F, 0x1A), "FLOKI"},
        {"rndr", QColor(0xCF, 0x10, 0x11), "RNDR"},
        {"imx", QColor(0x17, 0xB5, 0xCB), "IMX"},
        {"stx", QColor(0x55, 0x46, 0xFF), "STX"},
        {"hbar", QColor(0x1E, 0x1F, 0x24), "draw:hbar"},
        {"ftm", QColor(0x19, 0x69, 0xFF), "FTM"},
        {"algo", QColor(0x1E, 0x1F, 0x24), "ALGO"},
        {"sand", QColor(0x00, 0xAD, 0xEF), "SAND"},
        {"mana", QColor(0xFF, 0x2D, 0x55), "MANA"},
        {"axs", QColor(0x00, 0x55, 0xD5), "AXS"},
        {"ape", QColor(0x00, 0x54, 0xF9), "APE"},
        {"chz", QColor(0xCD, 0x01, 0x24), "CHZ"},
        {"enj", QColor(0x62, 0x4D, 0xBF), "ENJ"},
        {"gala", QColor(0x1E, 0x1F, 0x24), "GALA"},
        {"lrc", QColor(0x1C, 0x60, 0xFF), "LRC"},
        {"crv", QColor(0x40, 0x64, 0x9F), "CRV"},
        {"aave", QColor(0xB6, 0x50, 0x9E), "AAVE"},
        {"mkr", QColor(0x1A, 0xAB, 0x9B), "MKR"},
        {"snx", QColor(0x17, 0x06, 0x59), "SNX", QColor(0x00, 0xD1, 0xFF)},
        {"comp", QColor(0x00, 0xD3, 0x95), "COMP", QColor(0x07, 0x0A, 0x0E)},
        {"yfi", QColor(0x00, 0x6A, 0xE3), "YFI"},
        {"sushi", QColor(0xFA, 0x52, 0xA0), "SUSHI"},
        {"1inch", QColor(0x1B, 0x31, 0x4F), "1INCH"},
        {"bat", QColor(0xFF, 0x50, 0x00), "draw:bat"},
        {"zrx", QColor(0x23, 0x18, 0x15), "ZRX"},
        {"knc", QColor(0x31, 0xCB, 0x9E), "KNC"},
        {"lpt", QColor(0x00, 0xA5, 0x5F), "LPT"},
        {"grt", QColor(0x67, 0x47, 0xED), "GRT"},
        {"skl", QColor(0x1E, 0x1F, 0x24), "SKL"},
        {"celr", QColor(0x1E, 0x1F, 0x24), "CELR"},
        {"band", QColor(0x51, 0x6A, 0xFF), "BAND"},
        {"nmr", QColor(0x1E, 0x1F, 0x24), "NMR"},
        {"storj", QColor(0x26, 0x83, 0xFF), "STORJ"},
        {"ankr", QColor(0x2E, 0x6B, 0xF6), "ANKR"},
    };
    return styles;
}

// Paints the disc first, then the rim, then the mark on top. `size` is both width and height in
// pixels.
QImage renderCoin(const CoinStyle &style, const FontSet &fonts, int size)
{
    QImage img = transparentCanvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on all coordinates and pen widths are grid units: at size 64 the factor is 0.5 and
    // the rim's 2-unit pen covers one pixel.
    p.scale(size / 128.0, size / 128.0);

    // Disc: lit from the top, with a faint rim that keeps dark coins visible
    // on the dark pages.
    QLinearGradient disc(0, 0, 0, 128);
    disc.setColorAt(0.0, mix(style.disc, Qt::white, 0.14));
    disc.setColorAt(1.0, mix(style.disc, Qt::black, 0.16));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(0, 0, 128, 128));
    p.setPen(QPen(QColor(255, 255, 255, 38), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 5, 118, 118));

    const QString &mark = style.mark;
    const QColor &ink = style.ink;
    if (mark.startsWith(QLatin1String("draw:"))) {
        const QString name = mark.mid(5);
        if (name == QLatin1String("eth")) markEth(p, ink);
        else if (name == QLatin1String("sol")) markSol(p);
        else if (name == QLatin1String("usdc")) markUsdc(p, ink, fonts);
        else if (name == QLatin1String("usdt")) markUsdt(p, ink);
        else if (name == QLatin1String("xrp")) markXrp(p, ink);
        else if (name == QLatin1String("ton")) markTon(p, ink);
        else if (name == QLatin1String("trx")) markTrx(p, ink);
        else if (name == QLatin1String("avax")) markAvax(p, ink);
        else if (name == QLatin1String("link")) markLink(p, ink);
        else if (name == QLatin1String("dot")) markDot(p, ink);
        else if (name == QLatin1String("atom")) markAtom(p, ink);
        else if (name == QLatin1String("sui")) markSui(p, ink);
        else if (name == QLatin1String("hbar")) markHbar(p, ink);
        else if (name == QLatin1String("bat")) markBat(p, ink);
    } else if (mark == QLatin1String("glyph:btc") || mark == QLatin1String("glyph:bch")) {
        // The bitcoin sign, tilted as the two coins tilt it.
        const double tilt = mark.endsWith(QLatin1String("btc")) ? 14 : -28;
        p.setPen(Qt::NoPen);
        // Positive angles turn clockwise, so btc leans right by 14 degrees and bch left by 28.
        p.fillPath(textPath(QString(QChar(0x20BF)), outlineFont(fonts.sans, 700, 200), {64, 64},
                            60, 74, tilt),
                   ink);
    } else {
        // Lettered mark: one sign or the ticker, as large as fits the disc.
        const int n = int(mark.size());
        // Longer marks get a lower height cap, from 60 for one sign down to 22 for five letters or
        // more, while the width limit stays 84. textPath applies whichever limit is tighter.
        const double maxHeight = n <= 1 ? 60 : n == 2 ? 42 : n == 3 ? 33 : n == 4 ? 27 : 22;
        // A single character outside ASCII, such as "Ł" or "₳", is set in the sans family; "M",
        // "N" and the tickers use the display family. The length is tested first, so an empty mark
        // is never indexed.
        const bool currencySign = n == 1 && mark.at(0).unicode() > 0x7F;
        const QString family = currencySign ? fonts.sans : fonts.display;
        p.setPen(Qt::NoPen);
        p.fillPath(textPath(mark, outlineFont(family, 700, 200), {64, 64}, 84, maxHeight), ink);
    }
    // Ends painting before the image is returned, so no active painter is still attached to it.
    p.end();
    return img;
}

} // namespace assetgen

// The liquidation dashboard's painted views and kept rows: bars, chips, heat mosaic, stats and feed rows.
#pragma once

#include "core/tr.h"
#include "services/intel/liquidation_board.h"
#include "ui/coin_icon.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_elided_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace zr {

namespace liquidation_views {

// Two pairs of red and green are in use: kRed and kGreen for texts and heat tiles, kBarRed and
// kBarGreen for the parts of the bars in the statistics.
constexpr QRgb kRed = ZrColors::heatRed;
constexpr QRgb kGreen = ZrColors::heatGreen;
constexpr QRgb kBarGreen = ZrColors::heatBarGreen;
constexpr QRgb kBarRed = ZrColors::heatBarRed;
constexpr QRgb kHeading = ZrColors::headingGrey;
constexpr QRgb kHighlight = ZrColors::highlightBlue;
constexpr QRgb kRowBg = ZrColors::rowSurface;

// The opacity a runs from 0 to 1 and replaces the alpha already in c; it isn't multiplied with it.
inline QColor alpha(QRgb c, double a) {
  QColor q = QColor::fromRgba(c);
  q.setAlphaF(float(a));
  return q;
}

// Without a parent the label belongs to nobody until it is added to a layout that sits on a
// widget.
inline ZrLabel* label(const QString& text, const ZrTextStyle& style, QWidget* parent = nullptr) {
  auto* l = new ZrLabel(text, style, parent);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

inline ZrTextStyle thStyle() { return ZrText::sans({.color = argb(kHeading), .size = 12, .weight = 500}); }

// A line of text that shortens itself with an ellipsis.
class ElideLabel : public ZrElidedLabel {
 public:
  ElideLabel(const QString& text, const ZrTextStyle& style) : ZrElidedLabel(text, style) {
    setHintWidth(Hint::natural);
    setMinimumWidthHint(8);
  }
};

// The ignored width policy means the text never asks for room: the width comes from the stretch in
// the layout alone. That is what keeps the columns of separate rows in line, whatever the length
// of their texts.
inline ElideLabel* elide(const QString& text, const ZrTextStyle& style, Qt::Alignment align = Qt::AlignLeft) {
  auto* l = new ElideLabel(text, style);
  l->setProperty("elides", true);
  l->setAlignment(align);
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return l;
}

inline QFrame* hairline() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: rgba(67,70,86,0.35); border: none;"));
  return line;
}

// Weighted horizontal bar: parts of given colours and weights on a track.
class WeightBar : public QWidget {
 public:
  WeightBar(int height, QColor track, QList<QPair<QColor, int>> parts, bool rounded, bool glow)
      : _track(track), _parts(std::move(parts)), _rounded(rounded), _glow(glow) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  const QList<QPair<QColor, int>>& parts() const { return _parts; }
  // Called on every update of a row, so parts equal to those shown return early and cost no
  // repaint.
  void setParts(QList<QPair<QColor, int>> parts) {
    if (parts == _parts) return;
    _parts = std::move(parts);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // Half the height gives fully round ends, so a bar 10 high gets a radius of 5; the plain form
    // just takes the edge off with 2.
    const qreal radius = _rounded ? r.height() / 2 : 2;
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    // The track is filled before the clip is set. The clip then gives the square pieces drawn
    // below the same outline as the track, so the first and last one get its round ends.
    p.fillPath(clip, _track);
    p.setClipPath(clip);
    int sum = 0;
    for (const auto& part : _parts) sum += part.second;
    // With no weight at all just the empty track stays, and the division by sum below is never
    // reached.
    if (sum <= 0) return;
    qreal x = 0;
    for (const auto& [colour, weight] : _parts) {
      if (weight <= 0) continue;
      // The weights are relative and need no fixed total: in a bar 300 wide, weights of 620 and
      // 380 become pieces of 186 and 114. The width is a qreal and comes first, so nothing is lost
      // to integer division.
      const qreal w = r.width() * weight / sum;
      const QRectF piece(x, 0, w, r.height());
      if (_glow) {
        // The glow is a vertical gradient from a lighter shade at the top to the colour itself at
        // the bottom edge.
        QLinearGradient g(piece.topLeft(), piece.bottomLeft());
        g.setColorAt(0, colour.lighter(125));
        g.setColorAt(1, colour);
        p.fillRect(piece, g);
      } else {
        p.fillRect(piece, colour);
      }
      // The position adds up as a fraction and isn't rounded to pixels, so each piece starts
      // exactly where the one before it ended.
      x += w;
    }
  }

 private:
  QColor _track;
  QList<QPair<QColor, int>> _parts;
  bool _rounded;
  bool _glow;
};

// A round avatar with a short label.
class Avatar : public QWidget {
 public:
  Avatar() { setFixedSize(24, 24); }
  void set(QRgb bg, const QString& text, QRgb colour) {
    // Rows are kept and set again with every update; an avatar that stays the same isn't
    // repainted.
    if (bg == _bg && text == _text && colour == _colour) return;
    _bg = bg;
    _text = text;
    _colour = colour;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(_bg));
    p.drawEllipse(rect());
    // The disc is drawn without a pen, so the pen for the text has to be set after it.
    p.setPen(argb(_colour));
    p.setFont(ZrText::sans({.size = 12, .weight = 700}).font());
    p.drawText(rect(), Qt::AlignCenter, _text);
  }

 private:
  QRgb _bg = 0;
  QString _text;
  QRgb _colour = 0;
};

// A chip of the asset filter.
class Chip : public QPushButton {
 public:
  explicit Chip(const QString& text) : QPushButton(text) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    setCheckable(true);
    setFixedHeight(30);
    // _selected is already false here, but _sized isn't set yet, so this call gets past the early
    // return and gives the chip its first font and width.
    setSelected(false);
  }
  void setSelected(bool selected) {
    if (selected == _selected && _sized) return;
    _selected = selected;
    _sized = true;
    setChecked(selected);
    setFont(ZrText::sans({.size = 13, .weight = selected ? 600 : 400}).font());
    // Measured after setFont, because a selected chip is drawn in a heavier weight and its text is
    // wider. The 28 is 14 on either side: a text of 45 pixels gives a chip of 73, one of 20 would
    // give 48 and is raised to 56.
    const int w = fontMetrics().horizontalAdvance(text()) + 28;
    setFixedWidth(std::max(w, 56));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel is kept free all round for the outline and for the halo at the sides. Of the 30
    // pixels of height 28 remain, so the radius of 14 used below makes a full pill.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (_selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(alpha(ZrColors::accent, 0.25));
      // A faint halo, one pixel wider on either side and two lower than the pill. It has to be
      // drawn first, so that the pill covers its middle and just the rim shows.
      p.drawRoundedRect(r.adjusted(-1, 0, 1, 2), 15, 15);
      p.setBrush(argb(ZrColors::accent));
      p.drawRoundedRect(r, 14, 14);
      p.setPen(Qt::white);
    } else {
      p.setPen(QPen(alpha(ZrColors::outlineVariant, 0.8), 1));
      p.setBrush(alpha(ZrColors::surfaceHigh, 0.6));
      p.drawRoundedRect(r, 14, 14);
      p.setPen(argb(ZrColors::textSecondary));
    }
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  bool _selected = false;
  bool _sized = false;
};

// The fixed mosaic of six venue tiles.
class HeatMosaic : public QWidget {
 public:
  struct Tile {
    QString name, sub, amount, share;
  };
  HeatMosaic() {
    setObjectName(QStringLiteral("HeatMosaic"));
    // The same 250 is the height layout() divides up; change both together.
    setFixedHeight(250);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  const QList<Tile>& tiles() const { return _tiles; }
  // Repaints on each call without comparing. The tiles must come in the order of the rectangles
  // from layout(), since both are matched by index.
  void setTiles(QList<Tile> tiles) {
    _tiles = std::move(tiles);
    update();
  }

  // The tiles' rectangles for a width (250 high), in venue-table order, then
  // the two blank strip tiles.
  static QList<QRectF> layout(qreal width) {
    // The gap comes off first and the rest is shared as a to b. The second part gets what is left
    // and isn't computed on its own, so the two parts and the gap fill the rectangle exactly.
    auto splitH = [](QRectF r, qreal gap, qreal a, qreal b) {
      const qreal w = r.width() - gap;
      const qreal wa = w * a / (a + b);
      return QPair<QRectF, QRectF>{QRectF(r.left(), r.top(), wa, r.height()),
                                   QRectF(r.left() + wa + gap, r.top(), w - wa, r.height())};
    };
    auto splitV = [](QRectF r, qreal gap, qreal a, qreal b) {
      const qreal h = r.height() - gap;
      const qreal ha = h * a / (a + b);
      return QPair<QRectF, QRectF>{QRectF(r.left(), r.top(), r.width(), ha),
                                   QRectF(r.left(), r.top() + ha + gap, r.width(), h - ha)};
    };
    // Each split divides what the one before it left. At a width of 410, the first tile gets 48%
    // of 400, which is 192, and the right side starts at 202 with 208. The second tile takes 86.4
    // of the 240 in height there, and below it 200 is split into 76 for the third tile and 124 for
    // the rest.
    const auto [binance, right] = splitH(QRectF(0, 0, width, 250), 10, 48, 52);
    const auto [hyper, lower] = splitV(right, 10, 36, 64);
    const auto [okx, rightCol] = splitH(lower, 8, 38, 62);
    const auto [bybit, bottomRow] = splitV(rightCol, 6, 46, 54);
    const auto [gate, corner] = splitH(bottomRow, 6, 1, 1);
    // The last corner gives up 24 at its bottom: 20 for the strip and 4 as the gap above it.
    // QRectF's bottom() is top plus height, so bottom() - 20 is exactly where the strip starts.
    const QRectF bitget(corner.left(), corner.top(), corner.width(), corner.height() - 24);
    const QRectF strip(corner.left(), corner.bottom() - 20, corner.width(), 20);
    const auto [green, red] = splitH(strip, 4, 1, 1);
    // paintEvent reads this list by index: 0 to 5 are the venue tiles, 6 and 7 the green and the
    // red half of the strip.
    return {binance, hyper, okx, bybit, gate, bitget, green, red};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The texts below read tiles 0 to 5 directly, so with fewer than six the widget stays blank.
    if (_tiles.size() < 6) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> rects = layout(width());
    // The one radius of 10 serves the large tiles as well as the strip, where it is half the
    // height of 20 and makes round ends.
    auto fill = [&](const QRectF& r, const QBrush& brush) {
      QPainterPath path;
      path.addRoundedRect(r, 10, 10);
      p.fillPath(path, brush);
    };
    QLinearGradient g0(rects[0].topLeft(), rects[0].bottomRight());
    g0.setColorAt(0, alpha(kGreen, 0.9));
    g0.setColorAt(1, alpha(ZrColors::heatGreenDeep, 0.95));
    fill(rects[0], g0);
    QLinearGradient g1(rects[1].topLeft(), rects[1].topRight());
    g1.setColorAt(0, alpha(kGreen, 0.85));
    g1.setColorAt(1, alpha(ZrColors::heatGreenDeep, 0.9));
    fill(rects[1], g1);
    // From here the opacity falls step by step with the position, 0.8 down to 0.65. The shades are
    // fixed, as are the tile sizes; neither follows the amounts.
    fill(rects[2], alpha(kGreen, 0.8));
    fill(rects[3], alpha(kGreen, 0.75));
    fill(rects[4], alpha(kGreen, 0.7));
    fill(rects[5], alpha(kGreen, 0.65));
    fill(rects[6], alpha(kGreen, 0.5));
    fill(rects[7], alpha(kRed, 0.9));

    p.setPen(Qt::white);
    // Takes just the font from the style; the colour is the white pen set above. Text too wide for
    // its rectangle ends in an ellipsis.
    auto text = [&](const QRectF& r, const QString& s, const ZrTextStyle& st, int flags) {
      p.setFont(st.font());
      const QFontMetricsF fm(p.font());
      p.drawText(r, flags, fm.elidedText(s, Qt::ElideRight, r.width()));
    };
    const qreal pad = 12;
    // Binance
    {
      const QRectF r = rects[0].adjusted(pad, pad, -pad, -pad);
      text(QRectF(r.left(), r.top(), r.width(), 26), _tiles[0].name, ZrText::display(20, {.color = Qt::white, .weight = 700}), Qt::AlignLeft | Qt::AlignTop);
      text(QRectF(r.left(), r.top() + 28, r.width(), 18), _tiles[0].sub, ZrText::sans({.color = Qt::white, .size = 12}), Qt::AlignLeft | Qt::AlignTop);
      // Placed upwards from the bottom edge: the amount ends 22 above it and the share line takes
      // the last 18, which leaves 4 between them.
      text(QRectF(r.left(), r.bottom() - 58, r.width(), 36), _tiles[0].amount, ZrText::mono(26, {.color = Qt::white, .weight = 700}), Qt::AlignLeft | Qt::AlignBottom);
      text(QRectF(r.left(), r.bottom() - 18, r.width(), 18),
           zr::tr(QStringLiteral("liq_share")) + QLatin1Char(' ') + _tiles[0].share,
           ZrText::sans({.color = Qt::white, .size = 12}), Qt::AlignLeft | Qt::AlignBottom);
    }
    // Hyperliquid
    {
      const QRectF r = rects[1].adjusted(pad, pad * 0.8, -pad, -pad * 0.8);
      const ZrTextStyle badge = ZrText::mono(12, {.color = Qt::white, .weight = 600});
      // The badge is measured first, because the name gets the width it leaves. The extra 12 is 6
      // on either side, so the share is never shortened in its own badge, while a long name is.
      const qreal bw = QFontMetricsF(badge.font()).horizontalAdvance(_tiles[1].share) + 12;
      QPainterPath bp;
      const QRectF br(r.right() - bw, r.top(), bw, 20);
      bp.addRoundedRect(br, 6, 6);
      p.fillPath(bp, argb(ZrColors::white, 46));
      text(br, _tiles[1].share, badge, Qt::AlignCenter);
      text(QRectF(r.left(), r.top(), r.width() - bw - 6, 20), _tiles[1].name, ZrText::display(15, {.color = Qt::white, .weight = 700}), Qt::AlignLeft | Qt::AlignVCenter);
      text(QRectF(r.left(), r.bottom() - 24, r.width(), 24), _tiles[1].amount, ZrText::mono(18, {.color = Qt::white, .weight = 700}), Qt::AlignLeft | Qt::AlignBottom);
    }
    // OKX
    {
      const QRectF r = rects[2].adjusted(pad, pad, -pad, -pad);
      text(QRectF(r.left(), r.top(), r.width(), 20), _tiles[2].name, ZrText::display(15, {.color = Qt::white, .weight = 700}), Qt::AlignLeft | Qt::AlignTop);
      text(QRectF(r.left(), r.top() + 20, r.width(), 16), _tiles[2].sub, ZrText::sans({.color = Qt::white, .size = 12}), Qt::AlignLeft | Qt::AlignTop);
      text(QRectF(r.left(), r.bottom() - 22, r.width(), 22), _tiles[2].amount, ZrText::mono(15, {.color = Qt::white, .weight = 700}), Qt::AlignLeft | Qt::AlignBottom);
    }
    // Bybit, Gate
    for (int i : {3, 4}) {
      // These two tiles are smaller, so the inset is tighter and there is room for the name and
      // the amount but not for the sub line or the share.
      const QRectF r = rects[i].adjusted(8, 6, -8, -6);
      text(QRectF(r.left(), r.top(), r.width(), 18), _tiles[i].name, ZrText::sans({.color = Qt::white, .size = 13, .weight = 700}), Qt::AlignLeft | Qt::AlignTop);
      text(QRectF(r.left(), r.bottom() - 18, r.width(), 18), _tiles[i].amount, ZrText::mono(12, {.color = Qt::white, .weight = 600}), Qt::AlignLeft | Qt::AlignBottom);
    }
    // Bitget
    {
      // This is the lowest tile, so its two lines meet at the middle, the name above and the
      // amount below, instead of being pinned to the top and bottom.
      const QRectF r = rects[5].adjusted(6, 2, -6, -2);
      text(QRectF(r.left(), r.center().y() - 16, r.width(), 16), _tiles[5].name, ZrText::sans({.color = Qt::white, .size = 12, .weight = 700}), Qt::AlignLeft | Qt::AlignBottom);
      text(QRectF(r.left(), r.center().y(), r.width(), 16), _tiles[5].amount, ZrText::mono(12, {.color = Qt::white}), Qt::AlignLeft | Qt::AlignTop);
    }
  }

 private:
  QList<Tile> _tiles;
};

// A text's colour, changed in place.
inline void setColour(QLabel* l, const QColor& colour) {
  // Setting a palette makes the label update even if nothing differs, so a colour already in place
  // ends it here.
  if (l->palette().color(QPalette::WindowText) == colour) return;
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::Text, colour);
  l->setPalette(p);
}

// A row of the exchange statistics, kept for the venue at its position.
class StatRow : public QWidget {
 public:
  StatRow() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->setSpacing(8);
    auto* h = new QHBoxLayout;
    h->setSpacing(8);
    auto* nameBox = new QWidget;
    auto* nh = new QHBoxLayout(nameBox);
    nh->setContentsMargins(0, 0, 0, 0);
    nh->setSpacing(8);
    _avatar = new Avatar;
    nh->addWidget(_avatar);
    _name = elide(QString(), ZrText::sans({.color = Qt::white, .size = 13, .weight = 600}));
    nh->addWidget(_name, 1);
    // The columns share the width 4 to 3 to 5. In a row 376 wide, two gaps of 8 leave 360, which
    // makes 120, 90 and 150. The header of such a table needs the same stretches and gaps to stay
    // above its columns.
    h->addWidget(nameBox, 4);
    auto* amount = new QWidget;
    auto* av = new QVBoxLayout(amount);
    av->setContentsMargins(0, 0, 0, 0);
    av->setSpacing(2);
    _amount = elide(QString(), ZrText::mono(13, {.color = Qt::white, .weight = 700}), Qt::AlignRight);
    av->addWidget(_amount);
    _share = elide(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), Qt::AlignRight);
    av->addWidget(_share);
    h->addWidget(amount, 3);
    auto* barBox = new QWidget;
    auto* bv = new QVBoxLayout(barBox);
    bv->setContentsMargins(12, 0, 0, 0);
    bv->setSpacing(4);
    // Starts without parts and shows the bare track until set() brings the first weights.
    _bar = new WeightBar(10, argb(ZrColors::surfaceHighest), {}, true, false);
    _bar->setObjectName(QStringLiteral("StatBar"));
    bv->addWidget(_bar);
    auto* texts = new QHBoxLayout;
    _long = elide(QString(), ZrText::mono(12, {.color = argb(kGreen)}));
    texts->addWidget(_long, 1);
    _short = elide(QString(), ZrText::mono(12, {.color = argb(kRed)}), Qt::AlignRight);
    texts->addWidget(_short, 1);
    bv->addLayout(texts);
    h->addWidget(barBox, 5);
    outer->addLayout(h);
    _divider = hairline();
    outer->addWidget(_divider);
  }

  // Writes a venue's figures into the existing labels. The row remembers nothing of the venue it
  // showed before, so it must be given all the fields each time.
  void set(const ExStat& s) {
    _avatar->set(s.avatarBg, s.avatarLabel, s.avatarColor);
    _name->setText(s.name);
    const QFont nameFont = ZrText::sans({.size = 13, .weight = s.boldName ? 700 : 600}).font();
    // The weight depends on the venue, and a kept row can be given another one. The font is set
    // just when it really differs, which spares a new layout on each update.
    if (_name->font() != nameFont) _name->setFont(nameFont);
    _amount->setText(s.amountText);
    _share->setText(s.shareText);
    // The bar takes whole weights, so the shares are given in thousandths: 0.623 becomes 623 and
    // 377. The two are rounded separately and can add up to 1001, as 0.0625 does with 63 and 938;
    // the bar divides by their real sum, so it is still filled exactly.
    const int longW = int(std::round(s.longFrac * 1000));
    const int shortW = int(std::round((1 - s.longFrac) * 1000));
    _bar->setParts({{argb(kBarGreen), longW}, {argb(kBarRed), shortW}});
    _long->setText(s.longText);
    _short->setText(s.shortText);
    _divider->setVisible(s.divider);
  }

 private:
  Avatar* _avatar;
  ElideLabel* _name;
  ElideLabel* _amount;
  ElideLabel* _share;
  WeightBar* _bar;
  ElideLabel* _long;
  ElideLabel* _short;
  QFrame* _divider;
};

// A row of the live feed, kept for the order at its position.
class FeedRow : public QWidget {
 public:
  FeedRow() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->setSpacing(8);
    auto* h = new QHBoxLayout;
    h->setSpacing(8);
    auto* who = new QWidget;
    auto* wh = new QHBoxLayout(who);
    wh->setContentsMargins(0, 0, 0, 0);
    wh->setSpacing(8);
    _coin = new CoinIcon(QString(), 24);
    wh->addWidget(_coin);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    _venue = elide(QString(), ZrText::sans({.color = Qt::white, .size = 13, .weight = 600}));
    names->addWidget(_venue);
    _base = elide(QString(), ZrText::mono(12, {.color = argb(ZrColors::textSecondary)}));
    names->addWidget(_base);
    wh->addLayout(names, 1);
    // The four columns share the width 4 to 3 to 3 to 2: a row 384 wide has 360 left after three
    // gaps, giving 120, 90, 90 and 60, as long as the badge fits into its column.
    h->addWidget(who, 4);
    auto* mid = new QWidget;
    auto* mv = new QVBoxLayout(mid);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(3);
    _price = elide(QString(), ZrText::mono(13, {.color = Qt::white, .weight = 700}), Qt::AlignHCenter);
    mv->addWidget(_price);
    // A plain label and not an eliding one, because the badge should be as wide as its text. The
    // centred alignment below also keeps the layout from stretching its background over the
    // column.
    _badge = label(QString(), ZrText::sans({.size = 12, .weight = 600}));
    mv->addWidget(_badge, 0, Qt::AlignHCenter);
    h->addWidget(mid, 3);
    auto* amt = new QWidget;
    auto* amv = new QVBoxLayout(amt);
    amv->setContentsMargins(0, 0, 0, 0);
    amv->setSpacing(2);
    // Made without a colour; set() gives it the colour of the order's side.
    _amount = elide(QString(), ZrText::mono(13, {.weight = 700}), Qt::AlignRight);
    amv->addWidget(_amount);
    _qty = elide(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}), Qt::AlignRight);
    amv->addWidget(_qty);
    h->addWidget(amt, 3);
    _clock = elide(QString(), ZrText::mono(12, {.color = argb(ZrColors::textSecondary)}), Qt::AlignRight);
    h->addWidget(_clock, 2);
    outer->addLayout(h);
    _divider = hairline();
    outer->addWidget(_divider);
  }

  void set(const FeedItem& item, bool divider) {
    _coin->setSymbol(item.base);
    _venue->setText(item.venue);
    _base->setText(item.base);
    _price->setText(item.priceText);
    _badge->setText(zr::tr(item.isLong ? QStringLiteral("liq_long_forced") : QStringLiteral("liq_short_forced")));
    // _side is empty in a new row, so the first call always applies the colours. After that they
    // are touched just when the side changes, since setting a style sheet makes Qt work out the
    // widget's style again.
    if (_side != item.sideColor) {
      _side = item.sideColor;
      setColour(_badge, argb(item.sideColor));
      // HexArgb writes the alpha in front, the form Qt style sheets read: an opacity of 0.15 is 38
      // of 255, so the value starts with #26.
      _badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; padding: 1px 6px;")
                                .arg(alpha(item.sideColor, 0.15).name(QColor::HexArgb)));
      setColour(_amount, argb(item.sideColor));
    }
    _amount->setText(item.amountText);
    _qty->setText(item.qtyText);
    _clock->setText(item.clockText);
    _divider->setVisible(divider);
  }

 private:
  CoinIcon* _coin;
  ElideLabel* _venue;
  ElideLabel* _base;
  ElideLabel* _price;
  ZrLabel* _badge;
  ElideLabel* _amount;
  ElideLabel* _qty;
  ElideLabel* _clock;
  QFrame* _divider;
  std::optional<QRgb> _side;
};

// Brings a column of rows to `count`, reusing those there: missing rows are
// made (before the column's end), surplus ones go.
template <typename Row>
void fitRows(QList<Row*>& rows, QVBoxLayout* column, int count, const QString& namePrefix) {
  // Rows go from the end, so the ones that stay keep their position and the number in their object
  // name. A count of 0 empties the column.
  while (rows.size() > count) {
    Row* row = rows.takeLast();
    column->removeWidget(row);
    delete row;  // nothing in a row acts on a click
  }
  while (rows.size() < count) {
    auto* row = new Row;
    // The size is read before the row is appended, so it is the index of the new row: the first
    // one gets 0 after the prefix.
    row->setObjectName(namePrefix + QString::number(rows.size()));
    // The index in the list is also the index in the layout, so the rows must be the first items
    // of the column. What follows them, such as a stretch, is pushed down and stays last. A new
    // row is blank until the caller sets it.
    column->insertWidget(int(rows.size()), row);
    rows << row;
  }
}

// The arrow belongs to the visible text but not to the accessible name. Code that changes the text
// later must add the arrow again and set the accessible name as well.
inline QPushButton* menuButton(const QString& text) {
  auto* b = new QPushButton(text + QStringLiteral("  ▾"));
  b->setCursor(Qt::PointingHandCursor);
  b->setAccessibleName(text);
  b->setFlat(true);
  b->setFont(ZrText::sans({.size = 12, .weight = 600}).font());
  b->setStyleSheet(QStringLiteral(
      "QPushButton { color: %1; background: %2; border: 1px solid rgba(67,70,86,0.6);"
      " border-radius: 8px; padding: 4px 10px; }").arg(cssColor(ZrColors::text), cssColor(ZrColors::surfaceHigh)));
  return b;
}

// Gives the sections one common frame, so their padding, colour and corners are changed in this
// one place.
inline QWidget* wrapCard(QWidget* content) {
  return new ZrCard(content, {.padding = {16, 16, 16, 16}, .color = argb(ZrColors::surfaceLow), .radius = 16});
}


}  // namespace liquidation_views

}  // namespace zr

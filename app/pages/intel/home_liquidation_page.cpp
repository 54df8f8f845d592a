#include "pages/intel/home_liquidation_page.h"

#include "core/format.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "services/intel/liquidation_board.h"
#include "ui/coin_icon.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_label.h"
#include "ui/zr_skeleton.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <QLabel>

namespace zr {

namespace {

constexpr QRgb kRed = 0xFFEF4444;
constexpr QRgb kGreen = 0xFF10B981;
constexpr QRgb kBarGreen = 0xFF34D399;
constexpr QRgb kBarRed = 0xFFF87171;
constexpr QRgb kHeading = 0xFF949AA8;
constexpr QRgb kHighlight = 0xFF688DFF;
constexpr QRgb kRowBg = 0xFF151921;

QColor rgba(QRgb c) { return QColor::fromRgba(c); }
QColor alpha(QRgb c, double a) {
  QColor q = QColor::fromRgba(c);
  q.setAlphaF(float(a));
  return q;
}
QString hex(QRgb c) { return QColor::fromRgba(c).name(QColor::HexRgb); }

ZrLabel* label(const QString& text, const ZrTextStyle& style, QWidget* parent = nullptr) {
  auto* l = new ZrLabel(text, style, parent);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

ZrTextStyle thStyle() { return ZrText::sans({.color = rgba(kHeading), .size = 12, .weight = 500}); }

// A line of text that shortens itself with an ellipsis.
class ElideLabel : public ZrLabel {
 public:
  using ZrLabel::ZrLabel;
  QSize minimumSizeHint() const override { return {8, ZrLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), int(alignment()) | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
  }
};

ElideLabel* elide(const QString& text, const ZrTextStyle& style, Qt::Alignment align = Qt::AlignLeft) {
  auto* l = new ElideLabel(text, style);
  l->setProperty("elides", true);
  l->setAlignment(align);
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return l;
}

QFrame* hairline() {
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
    const qreal radius = _rounded ? r.height() / 2 : 2;
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    p.fillPath(clip, _track);
    p.setClipPath(clip);
    int sum = 0;
    for (const auto& part : _parts) sum += part.second;
    if (sum <= 0) return;
    qreal x = 0;
    for (const auto& [colour, weight] : _parts) {
      if (weight <= 0) continue;
      const qreal w = r.width() * weight / sum;
      const QRectF piece(x, 0, w, r.height());
      if (_glow) {
        QLinearGradient g(piece.topLeft(), piece.bottomLeft());
        g.setColorAt(0, colour.lighter(125));
        g.setColorAt(1, colour);
        p.fillRect(piece, g);
      } else {
        p.fillRect(piece, colour);
      }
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
    p.setBrush(rgba(_bg));
    p.drawEllipse(rect());
    p.setPen(rgba(_colour));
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
    setSelected(false);
  }
  void setSelected(bool selected) {
    if (selected == _selected && _sized) return;
    _selected = selected;
    _sized = true;
    setChecked(selected);
    setFont(ZrText::sans({.size = 13, .weight = selected ? 600 : 400}).font());
    const int w = fontMetrics().horizontalAdvance(text()) + 28;
    setFixedWidth(std::max(w, 56));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (_selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(alpha(ZrColors::accent, 0.25));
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
    setFixedHeight(250);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  const QList<Tile>& tiles() const { return _tiles; }
  void setTiles(QList<Tile> tiles) {
    _tiles = std::move(tiles);
    update();
  }

  // The tiles' rectangles for a width (250 high), in venue-table order, then
  // the two blank strip tiles.
  static QList<QRectF> layout(qreal width) {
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
    const auto [binance, right] = splitH(QRectF(0, 0, width, 250), 10, 48, 52);
    const auto [hyper, lower] = splitV(right, 10, 36, 64);
    const auto [okx, rightCol] = splitH(lower, 8, 38, 62);
    const auto [bybit, bottomRow] = splitV(rightCol, 6, 46, 54);
    const auto [gate, corner] = splitH(bottomRow, 6, 1, 1);
    const QRectF bitget(corner.left(), corner.top(), corner.width(), corner.height() - 24);
    const QRectF strip(corner.left(), corner.bottom() - 20, corner.width(), 20);
    const auto [green, red] = splitH(strip, 4, 1, 1);
    return {binance, hyper, okx, bybit, gate, bitget, green, red};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_tiles.size() < 6) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> rects = layout(width());
    auto fill = [&](const QRectF& r, const QBrush& brush) {
      QPainterPath path;
      path.addRoundedRect(r, 10, 10);
      p.fillPath(path, brush);
    };
    QLinearGradient g0(rects[0].topLeft(), rects[0].bottomRight());
    g0.setColorAt(0, alpha(kGreen, 0.9));
    g0.setColorAt(1, alpha(0xFF059669, 0.95));
    fill(rects[0], g0);
    QLinearGradient g1(rects[1].topLeft(), rects[1].topRight());
    g1.setColorAt(0, alpha(kGreen, 0.85));
    g1.setColorAt(1, alpha(0xFF059669, 0.9));
    fill(rects[1], g1);
    fill(rects[2], alpha(kGreen, 0.8));
    fill(rects[3], alpha(kGreen, 0.75));
    fill(rects[4], alpha(kGreen, 0.7));
    fill(rects[5], alpha(kGreen, 0.65));
    fill(rects[6], alpha(kGreen, 0.5));
    fill(rects[7], alpha(kRed, 0.9));

    p.setPen(Qt::white);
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
      text(QRectF(r.left(), r.bottom() - 58, r.width(), 36), _tiles[0].amount, ZrText::mono(26, {.color = Qt::white, .weight = 700}), Qt::AlignLeft | Qt::AlignBottom);
      text(QRectF(r.left(), r.bottom() - 18, r.width(), 18),
           zr::tr(QStringLiteral("liq_share")) + QLatin1Char(' ') + _tiles[0].share,
           ZrText::sans({.color = Qt::white, .size = 12}), Qt::AlignLeft | Qt::AlignBottom);
    }
    // Hyperliquid
    {
      const QRectF r = rects[1].adjusted(pad, pad * 0.8, -pad, -pad * 0.8);
      const ZrTextStyle badge = ZrText::mono(12, {.color = Qt::white, .weight = 600});
      const qreal bw = QFontMetricsF(badge.font()).horizontalAdvance(_tiles[1].share) + 12;
      QPainterPath bp;
      const QRectF br(r.right() - bw, r.top(), bw, 20);
      bp.addRoundedRect(br, 6, 6);
      p.fillPath(bp, QColor(255, 255, 255, 46));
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
      const QRectF r = rects[i].adjusted(8, 6, -8, -6);
      text(QRectF(r.left(), r.top(), r.width(), 18), _tiles[i].name, ZrText::sans({.color = Qt::white, .size = 13, .weight = 700}), Qt::AlignLeft | Qt::AlignTop);
      text(QRectF(r.left(), r.bottom() - 18, r.width(), 18), _tiles[i].amount, ZrText::mono(12, {.color = Qt::white, .weight = 600}), Qt::AlignLeft | Qt::AlignBottom);
    }
    // Bitget
    {
      const QRectF r = rects[5].adjusted(6, 2, -6, -2);
      text(QRectF(r.left(), r.center().y() - 16, r.width(), 16), _tiles[5].name, ZrText::sans({.color = Qt::white, .size = 12, .weight = 700}), Qt::AlignLeft | Qt::AlignBottom);
      text(QRectF(r.left(), r.center().y(), r.width(), 16), _tiles[5].amount, ZrText::mono(12, {.color = Qt::white}), Qt::AlignLeft | Qt::AlignTop);
    }
  }

 private:
  QList<Tile> _tiles;
};

// A text's colour, changed in place.
void setColour(QLabel* l, const QColor& colour) {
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
    _bar = new WeightBar(10, rgba(0xFF32353C), {}, true, false);
    _bar->setObjectName(QStringLiteral("StatBar"));
    bv->addWidget(_bar);
    auto* texts = new QHBoxLayout;
    _long = elide(QString(), ZrText::mono(12, {.color = rgba(kGreen)}));
    texts->addWidget(_long, 1);
    _short = elide(QString(), ZrText::mono(12, {.color = rgba(kRed)}), Qt::AlignRight);
    texts->addWidget(_short, 1);
    bv->addLayout(texts);
    h->addWidget(barBox, 5);
    outer->addLayout(h);
    _divider = hairline();
    outer->addWidget(_divider);
  }

  void set(const ExStat& s) {
    _avatar->set(s.avatarBg, s.avatarLabel, s.avatarColor);
    _name->setText(s.name);
    const QFont nameFont = ZrText::sans({.size = 13, .weight = s.boldName ? 700 : 600}).font();
    if (_name->font() != nameFont) _name->setFont(nameFont);
    _amount->setText(s.amountText);
    _share->setText(s.shareText);
    const int longW = int(std::round(s.longFrac * 1000));
    const int shortW = int(std::round((1 - s.longFrac) * 1000));
    _bar->setParts({{rgba(kBarGreen), longW}, {rgba(kBarRed), shortW}});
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
    h->addWidget(who, 4);
    auto* mid = new QWidget;
    auto* mv = new QVBoxLayout(mid);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(3);
    _price = elide(QString(), ZrText::mono(13, {.color = Qt::white, .weight = 700}), Qt::AlignHCenter);
    mv->addWidget(_price);
    _badge = label(QString(), ZrText::sans({.size = 12, .weight = 600}));
    mv->addWidget(_badge, 0, Qt::AlignHCenter);
    h->addWidget(mid, 3);
    auto* amt = new QWidget;
    auto* amv = new QVBoxLayout(amt);
    amv->setContentsMargins(0, 0, 0, 0);
    amv->setSpacing(2);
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
    if (_side != item.sideColor) {
      _side = item.sideColor;
      setColour(_badge, rgba(item.sideColor));
      _badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; padding: 1px 6px;")
                                .arg(alpha(item.sideColor, 0.15).name(QColor::HexArgb)));
      setColour(_amount, rgba(item.sideColor));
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
  while (rows.size() > count) {
    Row* row = rows.takeLast();
    column->removeWidget(row);
    delete row;  // nothing in a row acts on a click
  }
  while (rows.size() < count) {
    auto* row = new Row;
    row->setObjectName(namePrefix + QString::number(rows.size()));
    column->insertWidget(int(rows.size()), row);
    rows << row;
  }
}

QPushButton* menuButton(const QString& text) {
  auto* b = new QPushButton(text + QStringLiteral("  ▾"));
  b->setCursor(Qt::PointingHandCursor);
  b->setAccessibleName(text);
  b->setFlat(true);
  b->setFont(ZrText::sans({.size = 12, .weight = 600}).font());
  b->setStyleSheet(QStringLiteral(
      "QPushButton { color: #E1E2EB; background: #272A31; border: 1px solid rgba(67,70,86,0.6);"
      " border-radius: 8px; padding: 4px 10px; }"));
  return b;
}

QWidget* wrapCard(QWidget* content) {
  return new ZrCard(content, {.padding = {16, 16, 16, 16}, .color = argb(ZrColors::surfaceLow), .radius = 16});
}

}  // namespace

const QStringList& HomeLiquidationPage::assets() {
  static const QStringList list{QStringLiteral("全部"), "BTC", "ETH", "SOL", "HYPE", "XRP"};
  return list;
}

const QList<double>& HomeLiquidationPage::minimums() {
  static const QList<double> list{0, 1000, 10000, 100000, 1000000};
  return list;
}

QString HomeLiquidationPage::rangeText(const QString& range) {
  return zr::tr(QStringLiteral("liq_range_") + range);
}

QString HomeLiquidationPage::minText(double minUsd) {
  if (minUsd > 0) return QStringLiteral("≥ ") + liq::_fmtUsdZh(minUsd).remove(QLatin1Char('$'));
  return zr::tr(QStringLiteral("liq_all"));
}

struct HomeLiquidationPage::Ui {
  QList<QPair<QString, Chip*>> chips;  // value, chip
  // The skeletons shown until the first load; they go then.
  QList<QPointer<QWidget>> skeletons;
  QList<QWidget*> loadedOnly;  // hidden until the first load
  bool loadedShown = false;
  // Monitor.
  QList<QPair<QString, QPushButton*>> frames;  // range, button
  QLabel* monitorTotal = nullptr;
  QLabel* monitorPct = nullptr;
  WeightBar* monitorBar = nullptr;
  QLabel* monitorLong = nullptr;
  QLabel* monitorShort = nullptr;
  // Totals.
  struct TimeRow {
    QString range;
    QLabel* total = nullptr;
    QLabel* longValue = nullptr;
    QLabel* shortValue = nullptr;
  };
  QList<TimeRow> timeRows;
  QLabel* summary = nullptr;
  QLabel* largest = nullptr;
  // Heat map.
  HeatMosaic* mosaic = nullptr;
  // Exchange statistics.
  QPushButton* rangeButton = nullptr;
  QLabel* statsEmpty = nullptr;
  QVBoxLayout* statColumn = nullptr;
  QList<StatRow*> stats;
  // Feed.
  QPushButton* minButton = nullptr;
  QLabel* feedEmpty = nullptr;
  QVBoxLayout* feedColumn = nullptr;
  QList<FeedRow*> feed;
};

HomeLiquidationPage::HomeLiquidationPage(QWidget* parent) : QWidget(parent), _ui(std::make_unique<Ui>()) {
  setObjectName(QStringLiteral("HomeLiquidationPage"));
  _board = new LiquidationBoard(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QPointer<LiquidationBoard> board(_board);
  _list = new PullRefreshList([board]() -> QCoro::Task<void> {
    if (board) co_await board->_load();
  });
  _list->contentLayout()->setContentsMargins(24, 20, 24, 32);
  _list->contentLayout()->setSpacing(16);
  layout->addWidget(_list);
  QVBoxLayout* content = _list->contentLayout();
  content->addWidget(_buildAssetFilter());
  content->addWidget(_buildMonitorCard());
  content->addWidget(_buildTotalLiquidation());
  content->addWidget(_buildHeatmap());
  content->addWidget(_buildExchangeStats());
  content->addWidget(_buildRealtimeFeed());
  content->addStretch(1);
  connect(_board, &LiquidationBoard::changed, this, &HomeLiquidationPage::redraw);
  redraw();
  _board->start();
}

HomeLiquidationPage::~HomeLiquidationPage() = default;

void HomeLiquidationPage::redraw() {
  if (_board->_loaded && !_ui->loadedShown) {
    // The first load: the skeletons give way to the sections' contents.
    _ui->loadedShown = true;
    for (const QPointer<QWidget>& w : std::as_const(_ui->skeletons))
      if (w) {
        w->hide();
        w->deleteLater();
      }
    _ui->skeletons.clear();
    for (QWidget* w : std::as_const(_ui->loadedOnly)) w->show();
  }
  for (const auto& [value, chip] : std::as_const(_ui->chips)) chip->setSelected(value == _board->_asset);
  if (!_board->_loaded) return;
  _updateMonitor();
  _updateTotals();
  QList<HeatMosaic::Tile> tiles;
  for (const ExMeta& meta : liq::venues()) {
    HeatMosaic::Tile t{meta.name, {}, _find(meta.name, false), _find(meta.name, true)};
    if (meta.name == QLatin1String("Binance")) t.sub = zr::tr(QStringLiteral("liq_binance_sub"));
    if (meta.name == QLatin1String("OKX")) t.sub = zr::tr(QStringLiteral("liq_okx_sub"));
    tiles << t;
  }
  _ui->mosaic->setTiles(tiles);
  _updateStats();
  _updateFeed();
}

void HomeLiquidationPage::pickAsset(const QString& asset) {
  _board->_asset = asset;
  redraw();
}
void HomeLiquidationPage::pickMonitorRange(const QString& range) {
  _board->_monitorRange = range;
  redraw();
}
void HomeLiquidationPage::pickStatsRange(const QString& range) {
  _board->_statsRange = range;
  redraw();
  _board->_loadRangeStats(range);  // not awaited
}
void HomeLiquidationPage::pickMinimum(double minUsd) {
  _board->_minUsd = minUsd;
  redraw();
}

QWidget* HomeLiquidationPage::_sectionHeader(const QString& title, QWidget* titleExtra,
                                             const QString& trailing, QWidget* trailingWidget) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(label(title, ZrText::sans({.color = Qt::white, .size = 18, .weight = 700})));
  if (titleExtra) h->addWidget(titleExtra);
  h->addStretch(1);
  if (trailingWidget)
    h->addWidget(trailingWidget);
  else if (!trailing.isEmpty())
    h->addWidget(label(trailing, ZrText::sans({.color = rgba(kHeading), .size = 12})));
  return row;
}

QWidget* HomeLiquidationPage::_buildAssetFilter() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("AssetChips"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedHeight(36);
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 2, 0, 2);
  h->setSpacing(8);
  for (const QString& value : assets()) {
    const QString shown = value == QStringLiteral("全部") ? zr::tr(QStringLiteral("liq_all")) : value;
    auto* chip = new Chip(shown);
    chip->setObjectName(QStringLiteral("chip:") + value);
    connect(chip, &QPushButton::clicked, this, [this, value] { pickAsset(value); });
    h->addWidget(chip);
    _ui->chips.append({value, chip});
  }
  h->addStretch(1);
  scroll->setWidget(row);
  scroll->setWidgetResizable(true);
  return scroll;
}

QWidget* HomeLiquidationPage::_buildMonitorCard() {
  auto* section = new QWidget;
  auto* outer = new QVBoxLayout(section);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* skeleton = ZrSkeleton::card(3, 16);
  outer->addWidget(skeleton);
  _ui->skeletons << skeleton;

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("MonitorCard"));
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new ZrGlowDot(rgba(kRed), 8));
  head->addWidget(label(zr::tr(QStringLiteral("liq_monitor_title")),
                        ZrText::sans({.color = Qt::white, .size = 14, .weight = 600})));
  head->addStretch(1);
  const QList<QPair<QString, QString>> frames{{"1H", "1h"}, {"4H", "4h"}, {"24H", "24h"}};
  for (const auto& [shown, range] : frames) {
    auto* b = new QPushButton(shown);
    b->setObjectName(QStringLiteral("tf:") + range);
    b->setAccessibleName(shown);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    const QString r = range;
    connect(b, &QPushButton::clicked, this, [this, r] { pickMonitorRange(r); });
    head->addWidget(b);
    _ui->frames.append({range, b});
  }
  v->addLayout(head);

  auto* figures = new QHBoxLayout;
  _ui->monitorTotal = label(QStringLiteral("--"), ZrText::mono(28, {.color = rgba(kRed), .weight = 700}));
  _ui->monitorTotal->setObjectName(QStringLiteral("MonitorTotal"));
  figures->addWidget(_ui->monitorTotal);
  figures->addStretch(1);
  _ui->monitorPct = label(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
  _ui->monitorPct->setObjectName(QStringLiteral("MonitorPct"));
  figures->addWidget(_ui->monitorPct);
  v->addLayout(figures);

  _ui->monitorBar = new WeightBar(8, rgba(0xFF0B0E14), {}, false, true);
  _ui->monitorBar->setObjectName(QStringLiteral("MonitorBar"));
  v->addWidget(_ui->monitorBar);

  auto* bottom = new QHBoxLayout;
  _ui->monitorLong = label(QString(), ZrText::sans({.color = rgba(kRed), .size = 12, .weight = 600}));
  bottom->addWidget(_ui->monitorLong);
  bottom->addStretch(1);
  _ui->monitorShort = label(QString(), ZrText::sans({.color = rgba(kGreen), .size = 12, .weight = 600}));
  bottom->addWidget(_ui->monitorShort);
  v->addLayout(bottom);
  QWidget* card = wrapCard(body);
  card->hide();
  _ui->loadedOnly << card;
  outer->addWidget(card);
  return section;
}

void HomeLiquidationPage::_updateMonitor() {
  std::optional<RangeSums> record;
  if (_board->_rangeSums.contains(_board->_monitorRange))
    record = _board->_rangeSums.value(_board->_monitorRange);
  else if (_board->_rangeSums.contains(QStringLiteral("24h")))
    record = _board->_rangeSums.value(QStringLiteral("24h"));
  const bool valid = record && record->total > 0;
  const int L = valid ? int(std::round(record->longUsd / record->total * 100)) : 50;
  for (const auto& [range, b] : std::as_const(_ui->frames)) {
    const bool on = range == _board->_monitorRange;
    if (b->property("on").isValid() && b->property("on").toBool() == on) continue;
    b->setProperty("on", on);
    b->setFont(ZrText::mono(12, {.weight = on ? 700 : 400}).font());
    b->setStyleSheet(on ? QStringLiteral("QPushButton { color: white; background: #2E5CFF; border-radius: 6px; padding: 3px 10px; border: none; }")
                        : QStringLiteral("QPushButton { color: #9EA0B2; background: transparent; padding: 3px 10px; border: none; }"));
  }
  _ui->monitorTotal->setText(valid ? liq::_fmtUsdZh(record->total) : QStringLiteral("--"));
  _ui->monitorPct->setText(zr::tr(QStringLiteral("liq_long_short_pct"))
                               .replace(QStringLiteral("{long}"), QString::number(L))
                               .replace(QStringLiteral("{short}"), QString::number(100 - L)));
  _ui->monitorBar->setParts({{rgba(kRed), std::clamp(L, 1, 99)}, {rgba(kGreen), std::clamp(100 - L, 1, 99)}});
  _ui->monitorLong->setText(zr::tr(QStringLiteral("liq_long_liq")) + QLatin1Char(' ') +
                            (valid ? liq::_fmtUsdZh(record->longUsd) : QStringLiteral("--")));
  _ui->monitorShort->setText(zr::tr(QStringLiteral("liq_short_liq")) + QLatin1Char(' ') +
                             (valid ? liq::_fmtUsdZh(record->shortUsd) : QStringLiteral("--")));
}

QWidget* HomeLiquidationPage::_liqTimeRow(const QString& labelText, bool core) {
  class RowBox : public QWidget {
   public:
    explicit RowBox(bool core) : _core(core) {}

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath path;
      path.addRoundedRect(QRectF(rect()), 10, 10);
      if (_core) {
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, alpha(kRowBg, 0.9));
        g.setColorAt(1, alpha(ZrColors::accent, 0.1));
        p.fillPath(path, g);
      } else {
        p.fillPath(path, alpha(kRowBg, 0.7));
      }
    }

   private:
    bool _core;
  };
  Ui::TimeRow& out = _ui->timeRows.last();
  auto* row = new RowBox(core);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(14, 10, 14, 10);
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  auto* labelRow = new QHBoxLayout;
  labelRow->setSpacing(6);
  labelRow->addWidget(label(labelText, ZrText::sans({.color = core ? QColor(Qt::white) : argb(ZrColors::textSecondary),
                                                     .size = 12, .weight = core ? 600 : 400})));
  if (core) {
    auto* badge = label(QStringLiteral("CORE"), ZrText::mono(12, {.color = rgba(kHighlight), .weight = 700}));
    badge->setStyleSheet(QStringLiteral("background: rgba(46,92,255,0.3); border-radius: 4px; padding: 0 5px;"));
    labelRow->addWidget(badge);
  }
  labelRow->addStretch(1);
  left->addLayout(labelRow);
  out.total = label(QStringLiteral("--"), ZrText::mono(core ? 24 : 18, {.color = Qt::white, .weight = 700}));
  left->addWidget(out.total);
  h->addLayout(left, 1);
  // A column at least `width` wide that takes the room its heading needs;
  // where the row is too narrow the heading ends with an ellipsis (the
  // figure is never cut).
  auto col = [&](const QString& title, QLabel** value, QRgb colour, int width) {
    auto* box = new QWidget;
    if (width > 0) box->setMinimumWidth(width);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* heading = elide(title, ZrText::sans({.color = rgba(kHeading), .size = 12}));
    heading->setObjectName(QStringLiteral("liqColumnTitle"));
    heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    v->addWidget(heading);
    *value = label(QStringLiteral("--"), ZrText::mono(13, {.color = rgba(colour), .weight = 600}));
    v->addWidget(*value);
    return box;
  };
  h->addWidget(col(zr::tr(QStringLiteral("liq_long_pos")), &out.longValue, kBarGreen, 0));
  h->addSpacing(24);
  h->addWidget(col(zr::tr(QStringLiteral("liq_short_pos")), &out.shortValue, kBarRed, 70));
  return row;
}

QWidget* HomeLiquidationPage::_bullet(QLabel** textOut) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  auto* dot = new ZrGlowDot(argb(ZrColors::accent), 5);
  h->addWidget(dot, 0, Qt::AlignTop);
  auto* text = new QLabel;
  text->setTextFormat(Qt::RichText);
  text->setWordWrap(true);
  text->setFont(ZrText::sans({.size = 13}).font());
  text->setStyleSheet(QStringLiteral("color: #9EA0B2;"));
  h->addWidget(text, 1);
  *textOut = text;
  return row;
}

QWidget* HomeLiquidationPage::_buildTotalLiquidation() {
  auto* section = new QWidget;
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* trailing = new QWidget;
  auto* th = new QHBoxLayout(trailing);
  th->setContentsMargins(0, 0, 0, 0);
  th->setSpacing(6);
  th->addWidget(new ZrGlowDot(rgba(kGreen), 6));
  th->addWidget(label(zr::tr(QStringLiteral("liq_total_trailing")),
                      ZrText::sans({.color = rgba(kHeading), .size = 12})));
  trailing->hide();
  _ui->loadedOnly << trailing;
  v->addWidget(_sectionHeader(zr::tr(QStringLiteral("liq_total_title")), nullptr, {}, trailing));
  QWidget* skeleton = ZrSkeleton::card(5, 16);
  v->addWidget(skeleton);
  _ui->skeletons << skeleton;
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("TotalsCard"));
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 0, 0);
  b->setSpacing(10);
  const QList<QPair<QString, QString>> rows{{"liq_1h", "1h"}, {"liq_4h", "4h"}, {"liq_12h", "12h"}, {"liq_24h", "24h"}};
  for (const auto& [key, range] : rows) {
    _ui->timeRows.append({range});
    b->addWidget(_liqTimeRow(zr::tr(key), range == QLatin1String("24h")));
  }
  b->addWidget(hairline());
  b->addWidget(_bullet(&_ui->summary));
  b->addWidget(_bullet(&_ui->largest));
  QWidget* card = wrapCard(body);
  card->hide();
  _ui->loadedOnly << card;
  v->addWidget(card);
  return section;
}

void HomeLiquidationPage::_updateTotals() {
  for (const Ui::TimeRow& row : std::as_const(_ui->timeRows)) {
    const RangeTexts t = _board->_rangeTexts.value(row.range);
    row.total->setText(t.total);
    row.longValue->setText(t.longText);
    row.shortValue->setText(t.shortText);
  }
  // Outside texts are escaped before they go into the rich text.
  auto hi = [](const QString& s) {
    return QStringLiteral("<span style=\"color:#688DFF; font-family:'JetBrains Mono'; font-weight:600;\">") +
           s.toHtmlEscaped() + QStringLiteral("</span>");
  };
  const QString total24 = _board->_rangeTexts.value(QStringLiteral("24h")).total;
  _ui->summary->setText(zr::tr(QStringLiteral("liq_summary_24h_pre")).toHtmlEscaped() + hi(_board->_countText) +
                        QLatin1Char(' ') + _board->_countUnit.toHtmlEscaped() +
                        zr::tr(QStringLiteral("liq_summary_24h_mid")).toHtmlEscaped() + hi(total24));
  _ui->largest->setText(zr::tr(QStringLiteral("liq_largest_pre")).toHtmlEscaped() +
                        QStringLiteral("<span style=\"color:white;\">") + _board->_largestSymbol.toHtmlEscaped() +
                        QStringLiteral("</span>") + zr::tr(QStringLiteral("liq_largest_mid")).toHtmlEscaped() +
                        hi(_board->_largestText));
}

QString HomeLiquidationPage::_find(const QString& name, bool share) const {
  if (!_board->_stats) return QStringLiteral("--");
  for (const ExStat& s : *_board->_stats)
    if (s.name == name) return share ? s.shareText : s.amountText;
  return QStringLiteral("--");
}

QWidget* HomeLiquidationPage::_buildHeatmap() {
  auto* section = new QWidget;
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  v->addWidget(_sectionHeader(zr::tr(QStringLiteral("liq_heatmap_title")), nullptr,
                              zr::tr(QStringLiteral("liq_heatmap_trailing"))));
  QWidget* skeleton = new ZrSkeleton(std::nullopt, 250, 16);
  v->addWidget(skeleton);
  _ui->skeletons << skeleton;
  auto* body = new QWidget;
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 0, 0);
  b->setSpacing(12);
  _ui->mosaic = new HeatMosaic;
  b->addWidget(_ui->mosaic);
  auto* legend = new QHBoxLayout;
  auto square = [](QRgb c) {
    auto* s = new QWidget;
    s->setFixedSize(8, 8);
    s->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(hex(c)));
    return s;
  };
  legend->addWidget(square(kGreen));
  legend->addWidget(label(zr::tr(QStringLiteral("liq_long_dominant")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  legend->addStretch(1);
  legend->addWidget(square(kRed));
  legend->addWidget(label(zr::tr(QStringLiteral("liq_short_dominant")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  legend->addStretch(1);
  legend->addWidget(label(zr::tr(QStringLiteral("liq_realtime_note")), ZrText::sans({.color = argb(ZrColors::outline), .size = 12})));
  b->addLayout(legend);
  QWidget* card = wrapCard(body);
  card->hide();
  _ui->loadedOnly << card;
  v->addWidget(card);
  return section;
}

QWidget* HomeLiquidationPage::_buildExchangeStats() {
  auto* section = new QWidget;
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  v->addWidget(_sectionHeader(zr::tr(QStringLiteral("liq_exchange_stats"))));
  QWidget* skeleton = ZrSkeleton::card(5, 16);
  v->addWidget(skeleton);
  _ui->skeletons << skeleton;
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("StatsCard"));
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 0, 0);
  b->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  _ui->rangeButton = menuButton(rangeText(_board->_statsRange));
  _ui->rangeButton->setObjectName(QStringLiteral("RangeMenu"));
  connect(_ui->rangeButton, &QPushButton::clicked, this, [this] {
    QMenu menu;
    for (const QString& r : liq::rangeKeys()) {
      QAction* a = menu.addAction(rangeText(r));
      a->setCheckable(true);
      a->setChecked(r == _board->_statsRange);
      a->setData(r);
    }
    QPointer self = this;
    QAction* picked = menu.exec(QCursor::pos());
    if (self && picked) pickStatsRange(picked->data().toString());
  });
  top->addWidget(_ui->rangeButton);
  b->addLayout(top);
  auto* heads = new QHBoxLayout;
  heads->addWidget(label(zr::tr(QStringLiteral("liq_col_exchange")), thStyle()), 4);
  auto* share = label(zr::tr(QStringLiteral("liq_col_share")), thStyle());
  share->setAlignment(Qt::AlignRight);
  heads->addWidget(share, 3);
  auto* ls = new QHBoxLayout;
  ls->setContentsMargins(12, 0, 0, 0);
  ls->addWidget(label(zr::tr(QStringLiteral("liq_long_pos")), thStyle()));
  ls->addStretch(1);
  ls->addWidget(label(zr::tr(QStringLiteral("liq_short_pos")), thStyle()));
  heads->addLayout(ls, 5);
  b->addLayout(heads);
  b->addWidget(hairline());
  _ui->statsEmpty = label(zr::tr(QStringLiteral("no_data")), ZrText::sans({.color = argb(ZrColors::textSecondary)}));
  _ui->statsEmpty->setObjectName(QStringLiteral("StatsEmpty"));
  _ui->statsEmpty->setAlignment(Qt::AlignCenter);
  _ui->statsEmpty->setMinimumHeight(60);
  b->addWidget(_ui->statsEmpty);
  _ui->statColumn = new QVBoxLayout;
  _ui->statColumn->setContentsMargins(0, 0, 0, 0);
  _ui->statColumn->setSpacing(6);
  b->addLayout(_ui->statColumn);
  QWidget* card = wrapCard(body);
  card->hide();
  _ui->loadedOnly << card;
  v->addWidget(card);
  return section;
}

void HomeLiquidationPage::_updateStats() {
  const QString range = rangeText(_board->_statsRange);
  _ui->rangeButton->setText(range + QStringLiteral("  ▾"));
  _ui->rangeButton->setAccessibleName(range);
  const int count = _board->_stats ? int(_board->_stats->size()) : 0;
  _ui->statsEmpty->setVisible(count == 0);
  fitRows(_ui->stats, _ui->statColumn, count, QStringLiteral("stat:"));
  for (int i = 0; i < count; ++i) _ui->stats[i]->set((*_board->_stats)[i]);
}

QWidget* HomeLiquidationPage::_buildRealtimeFeed() {
  auto* section = new QWidget;
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* live = label(QStringLiteral("LIVE"), ZrText::mono(12, {.color = rgba(kHighlight), .weight = 700}));
  live->setStyleSheet(QStringLiteral("background: rgba(46,92,255,0.2); border-radius: 4px; padding: 0 6px;"));
  v->addWidget(_sectionHeader(zr::tr(QStringLiteral("liq_realtime_title")), live));
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("FeedCard"));
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 0, 0);
  b->setSpacing(6);
  auto* top = new QHBoxLayout;
  _ui->minButton = menuButton(minText(_board->_minUsd));
  _ui->minButton->setObjectName(QStringLiteral("MinMenu"));
  connect(_ui->minButton, &QPushButton::clicked, this, [this] {
    QMenu menu;
    for (double m : minimums()) {
      const QString key = m <= 0 ? QStringLiteral("liq_all")
                          : m == 1000 ? QStringLiteral("liq_ge_1k")
                          : m == 10000 ? QStringLiteral("liq_ge_1w")
                          : m == 100000 ? QStringLiteral("liq_ge_10w")
                                        : QStringLiteral("liq_ge_100w");
      QAction* a = menu.addAction(zr::tr(key));
      a->setCheckable(true);
      a->setChecked(m == _board->_minUsd);
      a->setData(m);
    }
    QPointer self = this;
    QAction* picked = menu.exec(QCursor::pos());
    if (self && picked) pickMinimum(picked->data().toDouble());
  });
  top->addWidget(_ui->minButton);
  top->addStretch(1);
  auto* refresh = new QToolButton;
  refresh->setObjectName(QStringLiteral("RefreshButton"));
  refresh->setAccessibleName(zr::tr(QStringLiteral("a11y_refresh")));
  refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  refresh->setAutoRaise(true);
  refresh->setCursor(Qt::PointingHandCursor);
  QPointer<PullRefreshList> list(_list);
  connect(refresh, &QToolButton::clicked, this, [list] {
    if (list) auto running = list->refresh();
  });
  top->addWidget(refresh);
  b->addLayout(top);
  auto* heads = new QHBoxLayout;
  heads->addWidget(label(zr::tr(QStringLiteral("liq_col_exchange")), thStyle()), 4);
  auto* price = label(zr::tr(QStringLiteral("liq_col_price")), thStyle());
  price->setAlignment(Qt::AlignHCenter);
  heads->addWidget(price, 3);
  auto* amount = label(zr::tr(QStringLiteral("liq_col_amount")), thStyle());
  amount->setAlignment(Qt::AlignRight);
  heads->addWidget(amount, 3);
  auto* time = label(zr::tr(QStringLiteral("liq_col_time")), thStyle());
  time->setAlignment(Qt::AlignRight);
  heads->addWidget(time, 2);
  b->addLayout(heads);
  b->addWidget(hairline());
  for (int i = 0; i < 3; ++i) {
    QWidget* skeleton = new ZrSkeleton(std::nullopt, 40, 8);
    b->addWidget(skeleton);
    _ui->skeletons << skeleton;
  }
  _ui->feedEmpty = label(zr::tr(QStringLiteral("liq_no_match")), ZrText::sans({.color = argb(ZrColors::textSecondary)}));
  _ui->feedEmpty->setObjectName(QStringLiteral("FeedEmpty"));
  _ui->feedEmpty->setAlignment(Qt::AlignCenter);
  _ui->feedEmpty->setMinimumHeight(60);
  _ui->feedEmpty->hide();
  b->addWidget(_ui->feedEmpty);
  _ui->feedColumn = new QVBoxLayout;
  _ui->feedColumn->setContentsMargins(0, 0, 0, 0);
  _ui->feedColumn->setSpacing(6);
  b->addLayout(_ui->feedColumn);
  v->addWidget(wrapCard(body));
  return section;
}

void HomeLiquidationPage::_updateFeed() {
  _ui->minButton->setText(minText(_board->_minUsd) + QStringLiteral("  ▾"));
  _ui->minButton->setAccessibleName(minText(_board->_minUsd));
  const QList<FeedItem> visible = _board->visibleFeed();
  _ui->feedEmpty->setVisible(visible.isEmpty());
  fitRows(_ui->feed, _ui->feedColumn, int(visible.size()), QStringLiteral("feed:"));
  for (int i = 0; i < visible.size(); ++i) _ui->feed[i]->set(visible[i], i + 1 < visible.size());
}

void registerLiquidationPage() {
  Routes::registerScreen(QStringLiteral("HomeLiquidationPage"),
                         [](const QVariant&) -> QWidget* { return new HomeLiquidationPage; });
}

}  // namespace zr

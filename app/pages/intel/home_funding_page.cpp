/*
 * Shows the funding rate board as a pull-to-refresh column: skeletons until the board has loaded,
 * then an index card, arbitrage picks, a trend chart and a filterable table. The page owns the
 * board and keeps no copy of its data: each change signal clears the column and builds new widgets
 * from the board's current values, while a countdown tick rewrites one label. Taps on the filters
 * and on the expand control go to the board and come back as such a change. The small painted
 * widgets take their values at construction and are replaced, not updated.
 */
#include "pages/intel/home_funding_page.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "services/intel/funding_board.h"
#include "ui/coin_icon.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_label.h"
#include "ui/zr_skeleton.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <QLabel>

namespace zr {

namespace {

constexpr QRgb kDim = ZrColors::outline;
constexpr QRgb kDark = ZrColors::surfaceLowest;

// Sets the alpha outright, replacing the one in the colour instead of scaling it: 0.2 gives an
// alpha of 51 whatever came in.
QColor tinted(QRgb c, double a) {
  QColor q = QColor::fromRgba(c);
  q.setAlphaF(float(a));
  return q;
}

// Makes labels that offer neither text selection nor link activation.
ZrLabel* fundingLabel(const QString& text, const ZrTextStyle& style) {
  auto* l = new ZrLabel(text, style);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

// A one-line text that shrinks its font to fit its width (or, with `elide`,
// cuts itself with an ellipsis).
class FitLabel : public ZrLabel {
 public:
  FitLabel(const QString& text, const ZrTextStyle& style, Qt::Alignment align, bool elide = false)
      : ZrLabel(text, style), _elide(elide) {
    setAlignment(align | Qt::AlignVCenter);
    // With the Ignored policy the layout disregards the text's width, so a long translation cannot
    // widen the row; paintEvent() fits the text to the width it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextInteractionFlags(Qt::NoTextInteraction);
  }
  // The small minimum width lets the label shrink below its text, while the height stays that of a
  // normal label.
  QSize minimumSizeHint() const override { return {8, ZrLabel::minimumSizeHint().height()}; }

 protected:
  // Draws in place of the label's own painting, on a copy of the font, so that the widget's font,
  // and with it the size hint, stays as set.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    const QRect r = contentsRect();
    QString shown = text();
    if (_elide) {
      shown = QFontMetrics(f).elidedText(text(), Qt::ElideRight, r.width());
    } else {
      const int w = QFontMetrics(f).horizontalAdvance(text());
      // Scales the size by the ratio of room to text width: a 15 pixel font whose text needs 200
      // in a width of 150 becomes 11. Text that fits keeps its size, and the test for w above 0
      // protects the division.
      if (w > r.width() && w > 0) {
        // pixelSize() is -1 for a font sized in points, so that case scales the point size. Both
        // have a floor of 1, since Qt does not accept a size of 0.
        if (f.pixelSize() > 0)
          f.setPixelSize(std::max(1, int(f.pixelSize() * r.width() / w)));
        else
          f.setPointSizeF(std::max(1.0, f.pointSizeF() * r.width() / w));
      }
    }
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, int(alignment()), shown);
  }

 private:
  bool _elide;
};

// Builds a bordered tag that hugs its text: the fixed size policy keeps layouts from stretching
// it. The colours are written with their alpha (HexArgb), without which the translucent fills and
// borders would come out solid.
QWidget* pill(const QString& text, QRgb fg, const QColor& bg, const QColor& border, bool bold = true,
              int radius = 4) {
  auto* l = fundingLabel(text, ZrText::sans({.color = argb(fg), .size = 12, .weight = bold ? 700 : 500}));
  l->setContentsMargins(8, 2, 8, 2);
  l->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px;")
                       .arg(bg.name(QColor::HexArgb), border.name(QColor::HexArgb))
                       .arg(radius));
  l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return l;
}

QWidget* fundingCard(QWidget* content) {
  return new ZrCard(content, {.padding = {18, 18, 18, 18}, .color = argb(ZrColors::surface), .radius = 16});
}

// A one pixel line. Passing the colour's own alpha through tinted() keeps its translucency: an
// alpha of 51 goes in as 0.2 and comes out as 51.
QFrame* divider(QRgb colour = ZrColors::hairlineFaint) {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(tinted(colour, qAlpha(colour) / 255.0).name(QColor::HexArgb)));
  return line;
}

// A small painted glyph: "hub" (a node with spokes) or "swap" (two arrows).
class Glyph : public QWidget {
 public:
  Glyph(QString kind, QRgb colour) : _kind(std::move(kind)), _colour(colour) { setFixedSize(18, 18); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argb(_colour), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c(9, 9);
    // "hub" is the one kind tested for; another string draws the two arrows.
    if (_kind == QLatin1String("hub")) {
      p.setBrush(argb(_colour));
      p.drawEllipse(c, 2.6, 2.6);
      p.setBrush(Qt::NoBrush);
      for (int i = 0; i < 6; ++i) {
        // The spokes start at 30 degrees and follow every 60. Their end circles reach 6.5 + 1.5
        // plus half the pen, 8.8 from the centre, which just fits the 18 pixel box.
        const double a = i * M_PI / 3 + M_PI / 6;
        const QPointF end = c + QPointF(std::cos(a) * 6.5, std::sin(a) * 6.5);
        p.drawLine(c, end);
        p.drawEllipse(end, 1.5, 1.5);
      }
    } else {
      // The upper arrow points right and the lower one left, each with a single barb for its head.
      p.drawLine(QPointF(3, 6), QPointF(15, 6));
      p.drawLine(QPointF(12, 3), QPointF(15, 6));
      p.drawLine(QPointF(3, 12), QPointF(15, 12));
      p.drawLine(QPointF(3, 12), QPointF(6, 15));
    }
  }

 private:
  QString _kind;
  QRgb _colour;
};

// The gauge strip: the rounded three-segment bar and the glowing marker.
class GaugeStrip : public QWidget {
 public:
  // The position is a fraction of the width, 0 at the left end and 1 at the right. It is used
  // without clamping, so the caller has to keep it in that range. The property makes it readable
  // from outside the widget.
  explicit GaugeStrip(double position) : _position(position) {
    setObjectName(QStringLiteral("FundingGauge"));
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProperty("position", position);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    // With the fixed height of 24, top is 5: the bar covers 8 to 16 and the marker's centre lies
    // at 12, the middle of the bar.
    const qreal top = (height() - 14) / 2.0;
    const QRectF bar(0, top + 3, w, 8);
    QPainterPath clip;
    clip.addRoundedRect(bar, 4, 4);
    p.fillPath(clip, argb(kDark));
    // The clip gives the square segments the bar's rounded ends. It must be undone before the
    // marker is drawn, as the marker is taller than the bar and would be cut to it.
    p.save();
    p.setClipPath(clip);
    // Red fades from 0.6 to 0.2 and green rises from 0.2 to 0.7, so both meet the flat middle
    // third at its own opacity of 0.2. The dark base drawn before shows through all three.
    const qreal third = w / 3;
    QLinearGradient left(0, 0, third, 0);
    left.setColorAt(0, tinted(fund::kRed, 0.6));
    left.setColorAt(1, tinted(fund::kRed, 0.2));
    p.fillRect(QRectF(0, bar.top(), third, bar.height()), left);
    p.fillRect(QRectF(third, bar.top(), third, bar.height()), tinted(kDim, 0.2));
    QLinearGradient right(2 * third, 0, w, 0);
    right.setColorAt(0, tinted(fund::kGreen, 0.2));
    right.setColorAt(1, tinted(fund::kGreen, 0.7));
    p.fillRect(QRectF(2 * third, bar.top(), w - 2 * third, bar.height()), right);
    p.restore();
    const QPointF centre(w * _position - 7 + 7, top + 7);
    QRadialGradient glow(centre, 7 + 10);
    // A radial gradient keeps its first colour inside the first stop. Here that is up to about 6
    // of the 17 pixels, hidden under the disc of radius 7; the visible ring is the fade to
    // nothing.
    glow.setColorAt(0.35, tinted(ZrColors::accent, 0.7));
    glow.setColorAt(1, tinted(ZrColors::accent, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, 17, 17);
    p.setBrush(argb(ZrColors::accent));
    p.setPen(QPen(Qt::white, 1.5));
    // The outline is centred on the ellipse's edge, so taking off half its 1.5 width keeps the
    // outer radius at 7.
    p.drawEllipse(centre, 7 - 0.75, 7 - 0.75);
  }

 private:
  double _position;
};

// The expand control: its text and a chevron, across the card.
class ExpandControl : public QPushButton {
 public:
  // The direction is fixed at construction, as a rebuild makes a new control after the board
  // expands or collapses. The chevron property lets the direction be read without looking at the
  // painting.
  ExpandControl(const QString& text, bool up) : QPushButton(text), _up(up) {
    setObjectName(QStringLiteral("ExpandControl"));
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    setFont(ZrText::sans({.size = 13, .weight = 600}).font());
    setProperty("chevron", up ? QStringLiteral("up") : QStringLiteral("down"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tinted(ZrColors::surfaceHigh, underMouse() ? 0.9 : 0.6));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    const QFontMetricsF fm(font());
    const qreal tw = fm.horizontalAdvance(text());
    // Text, a gap of 6 and a chevron box of 10 are centred as one group. In a width of 300 with a
    // text of 84 the group takes 100, starts at 100, and the chevron's centre is at 195.
    const qreal total = tw + 6 + 10;
    const qreal x0 = (width() - total) / 2;
    p.setFont(font());
    p.setPen(argb(isEnabled() ? fund::kLightAccent : fund::kGrey));
    p.drawText(QRectF(x0, 0, tw + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    const qreal cx = x0 + tw + 6 + 5;
    const qreal cy = height() / 2.0;
    p.setPen(QPen(argb(isEnabled() ? fund::kLightAccent : fund::kGrey), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The sign flips the chevron: with 1 the middle point lies 2 below the centre line and the
    // ends 2 above, pointing down; with -1 it points up.
    const qreal d = _up ? -1 : 1;
    p.drawPolyline(QPolygonF(QList<QPointF>{{cx - 4, cy - 2 * d}, {cx, cy + 2 * d}, {cx + 4, cy - 2 * d}}));
  }

 private:
  bool _up;
};

QString monthDay(const QDate& d) { return d.toString(QStringLiteral("MM-dd")); }

}  // namespace

FundingTrendChart::FundingTrendChart(QList<double> values, QWidget* parent)
    : QWidget(parent), _values(std::move(values)) {
  setObjectName(QStringLiteral("FundingTrend"));
  setFixedHeight(100);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FundingTrendChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = width();
  const qreal h = height();
  // The geometry comes in units of the chart, with y growing upwards. It must hold at least one
  // point, because first() and last() below are not defined for an empty list.
  const TrendGeometry g = fund::trendGeometry(_values);
  // Scales a point to pixels and turns y over, as widget coordinates grow downwards: y of 0.75 in
  // a height of 100 lands at 25. The zero line is turned over the same way.
  auto at = [&](const QPointF& u) { return QPointF(u.x() * w, (1 - u.y()) * h); };
  const qreal z = (1 - g.zero) * h;
  QPainterPath line;
  line.moveTo(at(g.points.first()));
  for (qsizetype i = 1; i < g.points.size(); ++i) line.lineTo(at(g.points[i]));
  // The area is the curve closed along the zero line rather than the bottom edge, so stretches
  // below zero are filled up to that line. The corners at the left and right edges fit a curve
  // that spans the full width.
  QPainterPath area = line;
  area.lineTo(w, z);
  area.lineTo(0, z);
  area.closeSubpath();
  // The gradient runs over the whole chart, not over the filled shape, so the tint at a given
  // height is the same whatever the values are.
  QLinearGradient fill(0, 0, 0, h);
  fill.setColorAt(0, tinted(fund::kGreen, 0.35));
  fill.setColorAt(0.7, tinted(ZrColors::accent, 0.12));
  fill.setColorAt(1, tinted(ZrColors::accent, 0));
  p.fillPath(area, fill);
  p.setPen(QPen(argb(kDim), 1));
  // Dashes of 3 with gaps of 3. The minimum stops the last one at the right edge: in a width of 97
  // it runs from 96 to 97.
  for (qreal x = 0; x < w; x += 6) p.drawLine(QPointF(x, z), QPointF(std::min(x + 3, w), z));
  p.setPen(QPen(argb(fund::kGreen), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // drawPath() fills with the current brush as well as stroking, and a brush here would fill the
  // open curve.
  p.setBrush(Qt::NoBrush);
  p.drawPath(line);
  const QPointF last = at(g.points.last());
  QRadialGradient glow(last, 7 + 8);
  glow.setColorAt(0, tinted(fund::kGreen, 0.4));
  // Two equal stops keep the glow flat out to 6.75 of its 15 pixels, so that it shows around the
  // dot of radius 4 before fading.
  glow.setColorAt(0.45, tinted(fund::kGreen, 0.4));
  glow.setColorAt(1, tinted(fund::kGreen, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(last, 15, 15);
  p.setBrush(argb(fund::kGreen));
  p.drawEllipse(last, 4, 4);
}

HomeFundingPage::HomeFundingPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HomeFundingPage"));
  _board = new FundingBoard(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The refresh callback belongs to the list, so it holds a guarded pointer: once the board is
  // gone, a pull finishes without loading.
  QPointer<FundingBoard> board(_board);
  _list = new PullRefreshList([board]() -> QCoro::Task<void> {
    if (board) co_await board->load();
  });
  _list->contentLayout()->setContentsMargins(24, 20, 24, 32);
  _list->contentLayout()->setSpacing(24);
  layout->addWidget(_list);
  // The signals are connected before start(), so a change reported during that call is not missed.
  // The rebuild in between puts the skeletons up before loading begins.
  connect(_board, &FundingBoard::changed, this, &HomeFundingPage::rebuild);
  connect(_board, &FundingBoard::countdownChanged, this, &HomeFundingPage::_showCountdown);
  rebuild();
  _board->start();
}

HomeFundingPage::~HomeFundingPage() = default;

// Throws the whole column away and builds it again, so pointers to widgets inside it must not be
// kept across a change.
void HomeFundingPage::rebuild() {
  _list->clearContent();
  QVBoxLayout* content = _list->contentLayout();
  if (!_board->loaded()) {
    // Each pair is the row count and row height of one placeholder, one for each of the four
    // sections that take their place.
    const QList<QPair<int, qreal>> skeletons{{5, 18}, {2, 16}, {3, 14}, {6, 16}};
    for (const auto& [rows, height] : skeletons) {
      QWidget* s = ZrSkeleton::card(rows, height);
      s->setObjectName(QStringLiteral("FundingSkeleton"));
      content->addWidget(s);
    }
  } else {
    content->addWidget(_buildIndexCard());
    content->addWidget(_buildArbitrage());
    content->addWidget(_buildTrend());
    content->addWidget(_buildMatrix());
  }
  // The stretch takes up spare height, so a short column stays at the top instead of being spread
  // out.
  content->addStretch(1);
}

void HomeFundingPage::_showCountdown() {
  // A tick changes just the text, which spares a rebuild of every card. The check covers the time
  // before the index card has been built, when there is no label to write to.
  if (_countdownLabel) _countdownLabel->setText(_board->countdown());
}

// Reads the board once and lays out a header, the yield beside the countdown, and the gauge. Of
// these values the countdown alone is updated in place later; the others wait for the next
// rebuild.
QWidget* HomeFundingPage::_buildIndexCard() {
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(16);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new Glyph(QStringLiteral("hub"), fund::kLightAccent));
  // The title takes the row's spare width and is cut with an ellipsis when there is little, so the
  // tag and the rate chip beside it keep their full size.
  header->addWidget(new FitLabel(zr::tr(QStringLiteral("fund_index_title")),
                                 ZrText::sans({.color = Qt::white, .size = 15, .weight = 700}), Qt::AlignLeft, true),
                    1);
  header->addWidget(pill(zr::tr(QStringLiteral("fund_settle_8h")), fund::kGreen, tinted(fund::kGreen, 0.12), tinted(fund::kGreen, 0.3)));
  auto* chip = new QWidget;
  chip->setObjectName(QStringLiteral("BtcRateChip"));
  // The selector names the chip, so its background and rounding are not inherited by the dot and
  // label inside.
  chip->setStyleSheet(QStringLiteral("#BtcRateChip { background: %1; border-radius: 10px; }")
      .arg(cssColor(ZrColors::surfaceLowest)));
  auto* ch = new QHBoxLayout(chip);
  ch->setContentsMargins(10, 4, 10, 4);
  ch->setSpacing(6);
  ch->addWidget(new ZrGlowDot(argb(fund::kGreen), 6));
  auto* rate = fundingLabel(_board->btcRateText(), ZrText::mono(12, {.color = argb(fund::kGreen), .weight = 700}));
  rate->setObjectName(QStringLiteral("BtcRate"));
  ch->addWidget(rate);
  header->addWidget(chip);
  v->addLayout(header);

  auto* middle = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  left->addWidget(fundingLabel(zr::tr(QStringLiteral("fund_apy_label")), ZrText::sans({.color = argb(fund::kGrey), .size = 12})));
  auto* apyRow = new QHBoxLayout;
  apyRow->setSpacing(6);
  auto* apy = fundingLabel(_board->btcApyText(), ZrText::mono(30, {.color = argb(fund::kGreen), .weight = 800}));
  apy->setObjectName(QStringLiteral("BtcApy"));
  apyRow->addWidget(apy, 0, Qt::AlignBottom);
  auto* apr = fundingLabel(QStringLiteral("APR"), ZrText::mono(13, {.color = argb(fund::kGreen), .weight = 700}));
  // Both texts are aligned at the bottom, and the margin of 6 lifts the small one towards the
  // baseline of the 30 pixel figure.
  apr->setContentsMargins(0, 0, 0, 6);
  apyRow->addWidget(apr, 0, Qt::AlignBottom);
  apyRow->addStretch(1);
  left->addLayout(apyRow);
  auto* health = pill(_board->healthLabel(), fund::kGreen, tinted(ZrColors::upDeep, 0.4), tinted(fund::kGreen, 0.3), true, 6);
  health->setObjectName(QStringLiteral("BtcHealth"));
  left->addWidget(health, 0, Qt::AlignLeft);
  middle->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  right->setSpacing(6);
  right->addWidget(fundingLabel(zr::tr(QStringLiteral("fund_next_settle")), ZrText::sans({.color = argb(fund::kGrey), .size = 12})), 0,
                   Qt::AlignRight);
  auto* countdown = fundingLabel(_board->countdown(),
                          ZrText::mono(20, {.color = argb(fund::kLightAccent), .letterSpacing = 2, .weight = 700}));
  countdown->setObjectName(QStringLiteral("Countdown"));
  // Letter spacing also follows the last character, so 10 on the right plus that 2 balances the 12
  // on the left.
  countdown->setContentsMargins(12, 6, 10, 6);
  countdown->setStyleSheet(QStringLiteral(
      "background: %1; border: 1px solid rgba(184,195,255,0.18); border-radius: 8px;")
      .arg(cssColor(ZrColors::surfaceLowest)));
  // Kept for _showCountdown(), and set anew with each index card, since the previous label goes
  // with its card.
  _countdownLabel = countdown;
  right->addWidget(countdown, 0, Qt::AlignRight);
  right->addWidget(fundingLabel(zr::tr(QStringLiteral("fund_settle_cycle")), ZrText::sans({.color = argb(kDim), .size = 12})), 0,
                   Qt::AlignRight);
  middle->addLayout(right);
  v->addLayout(middle);

  auto* temps = new QHBoxLayout;
  temps->setSpacing(6);
  // Three equal columns, aligned left, centre and right, put the captions over the matching thirds
  // of the gauge. They shrink their font instead of being cut when a translation is long.
  temps->addWidget(new FitLabel(zr::tr(QStringLiteral("fund_temp_low")), ZrText::sans({.color = tinted(fund::kRed, 0.9), .size = 12}), Qt::AlignLeft), 1);
  temps->addWidget(new FitLabel(zr::tr(QStringLiteral("fund_temp_mid")), ZrText::sans({.color = argb(kDim), .size = 12}), Qt::AlignHCenter), 1);
  temps->addWidget(new FitLabel(zr::tr(QStringLiteral("fund_temp_high")), ZrText::sans({.color = argb(fund::kGreen), .size = 12}), Qt::AlignRight), 1);
  auto* gauge = new QVBoxLayout;
  gauge->setSpacing(4);
  gauge->addLayout(temps);
  gauge->addWidget(new GaugeStrip(_board->gaugePosition()));
  v->addLayout(gauge);
  return fundingCard(body);
}

// Shows at most the first two picks side by side, or one line of text when there are none.
QWidget* HomeFundingPage::_buildArbitrage() {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("Arbitrage"));
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new Glyph(QStringLiteral("swap"), ZrColors::cyan));
  header->addWidget(new FitLabel(zr::tr(QStringLiteral("fund_arb_title")),
                                 ZrText::sans({.color = Qt::white, .size = 17, .weight = 700}), Qt::AlignLeft),
                    1);
  header->addWidget(fundingLabel(zr::tr(QStringLiteral("fund_arb_formula")), ZrText::sans({.color = argb(fund::kGrey), .size = 12})));
  v->addLayout(header);
  const QList<FundingPick> picks = _board->picks();
  if (picks.isEmpty()) {
    auto* none = fundingLabel(zr::tr(QStringLiteral("fund_arb_none")), ZrText::sans({.color = argb(fund::kGrey), .size = 13}));
    none->setObjectName(QStringLiteral("ArbNone"));
    v->addWidget(none);
    return section;
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  // Both slots are filled in either case: with a single pick an empty widget holds the other half,
  // so the card keeps the width it has in a pair.
  for (int i = 0; i < 2; ++i) {
    if (i < picks.size()) {
      row->addWidget(_arbCard(i), 1);
    } else {
      auto* empty = new QWidget;
      empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      row->addWidget(empty, 1);
    }
  }
  v->addLayout(row);
  return section;
}

QWidget* HomeFundingPage::_arbCard(int index) {
  // Looked up again by index; value() yields a default pick instead of failing if the index is out
  // of range. The first pick gets the green accent and the other the light one.
  const FundingPick pick = _board->picks().value(index);
  const bool first = index == 0;
  const QRgb accent = first ? fund::kGreen : fund::kLightAccent;
  const QColor badgeBg = first ? tinted(ZrColors::upDeep, 0.4) : tinted(ZrColors::accent, 0.3);
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(new CoinIcon(pick.symbol, 22));
  top->addWidget(fundingLabel(pick.symbol, ZrText::sans({.color = Qt::white, .size = 15, .weight = 700})));
  top->addWidget(fundingLabel(zr::tr(QStringLiteral("fund_basis_hedge")), ZrText::sans({.color = argb(fund::kGrey), .size = 12})));
  top->addStretch(1);
  top->addWidget(pill(pick.title, accent, badgeBg, tinted(accent, 0.3)));
  v->addLayout(top);
  v->addWidget(fundingLabel(zr::tr(QStringLiteral("fund_long_spot_short_perp")), ZrText::sans({.color = argb(fund::kGrey), .size = 12})));
  auto* apy = fundingLabel(pick.apyText, ZrText::mono(24, {.color = argb(fund::kGreen), .weight = 900}));
  apy->setObjectName(QStringLiteral("PickApy"));
  v->addWidget(apy);
  v->addWidget(fundingLabel(zr::tr(QStringLiteral("fund_expected_apy")), ZrText::sans({.color = tinted(fund::kGreen, 0.8), .size = 12})));
  v->addWidget(divider(ZrColors::hairline));
  auto* bottom = new QHBoxLayout;
  auto* period = fundingLabel(pick.periodText, ZrText::mono(12, {.color = argb(fund::kGrey)}));
  period->setObjectName(QStringLiteral("PickPeriod"));
  bottom->addWidget(period);
  bottom->addStretch(1);
  bottom->addWidget(fundingLabel(zr::tr(QStringLiteral("fund_three_ex_avg")), ZrText::sans({.color = argb(ZrColors::cyan), .size = 12})));
  v->addLayout(bottom);
  QWidget* c = fundingCard(body);
  // Named after the coin, such as "pick:BTC", so that a card can be found by its symbol.
  c->setObjectName(QStringLiteral("pick:") + pick.symbol);
  return c;
}

QWidget* HomeFundingPage::_buildTrend() {
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(new FundingTrendChart(_board->trend()));
  v->addWidget(divider(ZrColors::hairline));
  auto* dates = new QHBoxLayout;
  // The dates come from the local clock at build time, not from the board, so after midnight they
  // move on with the next rebuild.
  const QDate today = QDate::currentDate();
  // Every second day leads up to today: on 03-10 the row reads 03-04, 03-06, 03-08 and then today
  // with 03-10. The stretch after each spreads them across the card.
  for (int back : {6, 4, 2}) {
    auto* d = fundingLabel(monthDay(today.addDays(-back)), ZrText::mono(12, {.color = argb(kDim)}));
    dates->addWidget(d);
    dates->addStretch(1);
  }
  auto* now = fundingLabel(zr::tr(QStringLiteral("fund_today")) + QStringLiteral(" (") + monthDay(today) + QLatin1Char(')'),
                    ZrText::mono(12, {.color = argb(fund::kLightAccent), .weight = 700}));
  now->setObjectName(QStringLiteral("TrendToday"));
  dates->addWidget(now);
  v->addLayout(dates);
  return fundingCard(body);
}

QWidget* HomeFundingPage::_filterPill(const QString& text, const QString& key) {
  // The look follows the board's filter at build time, so the highlight moves when the matrix is
  // built again.
  const bool active = _board->filter() == key;
  auto* b = new QPushButton(text);
  b->setObjectName(QStringLiteral("filter:") + key);
  b->setAccessibleName(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setCheckable(true);
  b->setChecked(active);
  b->setFont(ZrText::sans({.size = 12, .weight = active ? 700 : 500}).font());
  b->setStyleSheet(active ? QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                           " border-radius: 8px; padding: 6px 12px; }")
                                           .arg(cssColor(ZrColors::primary), cssColor(ZrColors::surfaceHighest))
                          : QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                           " border-radius: 8px; padding: 6px 12px; }")
                                           .arg(cssColor(ZrColors::textSecondary)));
  // The click handler runs long after this call, so it holds the key by value and the board
  // through a guarded pointer.
  QPointer<FundingBoard> board(_board);
  connect(b, &QPushButton::clicked, this, [board, key] {
    if (board) board->chooseFilter(key);
  });
  return b;
}

QWidget* HomeFundingPage::_buildMatrix() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("FundingMatrix"));
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* title = new QHBoxLayout;
  title->addWidget(new FitLabel(zr::tr(QStringLiteral("fund_matrix_title")),
                                ZrText::sans({.color = Qt::white, .size = 16, .weight = 700}), Qt::AlignLeft, true),
                   1);
  title->addWidget(fundingLabel(zr::tr(QStringLiteral("fund_matrix_sub")), ZrText::mono(12, {.color = argb(fund::kGrey)})));
  v->addLayout(title);

  auto* filters = new QWidget;
  filters->setObjectName(QStringLiteral("FilterBar"));
  filters->setStyleSheet(QStringLiteral("#FilterBar { background: %1; border-radius: 10px; }")
      .arg(cssColor(ZrColors::surfaceLowest)));
  auto* fh = new QHBoxLayout(filters);
  fh->setContentsMargins(4, 4, 4, 4);
  fh->setSpacing(4);
  fh->addWidget(_filterPill(zr::tr(QStringLiteral("fund_filter_pos")), QStringLiteral("pos")));
  fh->addWidget(_filterPill(zr::tr(QStringLiteral("fund_filter_neg")), QStringLiteral("neg")));
  fh->addWidget(_filterPill(zr::tr(QStringLiteral("fund_filter_hot")), QStringLiteral("hot")));
  fh->addStretch(1);
  v->addWidget(filters);

  auto* heads = new QHBoxLayout;
  const ZrTextStyle th = ZrText::sans({.color = argb(fund::kGrey), .size = 12, .weight = 500});
  // The column weights 4, 5 and 3 are repeated in _matrixRow(). Both must change together, or the
  // headings no longer stand over their columns.
  heads->addWidget(new FitLabel(zr::tr(QStringLiteral("fund_col_pair")), th, Qt::AlignLeft), 4);
  auto* rateHead = new QVBoxLayout;
  rateHead->setSpacing(0);
  rateHead->addWidget(new FitLabel(zr::tr(QStringLiteral("fund_col_rate")), th, Qt::AlignHCenter));
  // This fixed text tells the reader which venue each figure belongs to, so the rows' venue texts
  // have to come in the same order.
  rateHead->addWidget(new FitLabel(QStringLiteral("BIN / OKX / BYB"), ZrText::mono(12, {.color = argb(kDim)}), Qt::AlignHCenter));
  heads->addLayout(rateHead, 5);
  heads->addWidget(new FitLabel(zr::tr(QStringLiteral("fund_col_apy")), th, Qt::AlignRight), 3);
  v->addLayout(heads);
  v->addWidget(divider(ZrColors::hairline));

  const QList<FundingRow> rows = _board->visibleRows();
  if (rows.isEmpty()) {
    auto* empty = fundingLabel(zr::tr(QStringLiteral("fund_empty_category")), ZrText::sans({.color = argb(fund::kGrey), .size = 13}));
    empty->setObjectName(QStringLiteral("MatrixEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(0, 16, 0, 16);
    v->addWidget(empty);
  }
  // The last row gets no divider: of three rows, the first two have one. With no rows the loop
  // adds nothing and the message above stands alone.
  for (int i = 0; i < rows.size(); ++i) v->addWidget(_matrixRow(i, i + 1 < rows.size()));

  // Loading takes precedence over the expanded state, so the text shows the wait whichever way the
  // table was.
  const QString expandText = _board->loadingExtra() ? zr::tr(QStringLiteral("fund_loading"))
                             : _board->expanded()    ? zr::tr(QStringLiteral("fund_collapse"))
                                                    : zr::tr(QStringLiteral("fund_expand"));
  auto* expand = new ExpandControl(expandText, _board->expanded());
  // Disabled while the extra rows load, which also greys its text. The handler checks the loading
  // state again, because it can have changed since this control was built.
  expand->setEnabled(!_board->loadingExtra());
  QPointer<FundingBoard> board(_board);
  connect(expand, &QPushButton::clicked, this, [board] {
    if (board && !board->loadingExtra()) board->toggleExpand();  // not awaited
  });
  v->addWidget(expand);
  return fundingCard(body);
}

QWidget* HomeFundingPage::_matrixRow(int index, bool withDivider) {
  // The row is read from the board again by index, so the index must come from the same build's
  // list of visible rows; one out of range gives a default row.
  const FundingRow row = _board->visibleRows().value(index);
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("row:") + row.symbol);
  auto* outer = new QVBoxLayout(w);
  outer->setContentsMargins(0, 6, 0, 0);
  outer->setSpacing(8);
  auto* h = new QHBoxLayout;
  h->setSpacing(8);

  auto* left = new QVBoxLayout;
  left->setSpacing(3);
  auto* pair = new QHBoxLayout;
  pair->setSpacing(6);
  pair->addWidget(new CoinIcon(row.symbol, 22));
  pair->addWidget(fundingLabel(row.symbol, ZrText::sans({.color = Qt::white, .size = 14, .weight = 700})));
  pair->addWidget(fundingLabel(QStringLiteral("/USDT"), ZrText::sans({.color = argb(fund::kGrey), .size = 12})));
  pair->addStretch(1);
  left->addLayout(pair);
  auto* price = fundingLabel(row.priceText, ZrText::mono(12, {.color = argb(fund::kGrey)}));
  price->setObjectName(QStringLiteral("price"));
  left->addWidget(price);
  h->addLayout(left, 4);

  auto* mid = new QVBoxLayout;
  mid->setSpacing(3);
  auto* rate = fundingLabel(row.rateText, ZrText::mono(14, {.color = argb(row.rateColor), .weight = 700}));
  rate->setObjectName(QStringLiteral("rate"));
  rate->setAlignment(Qt::AlignHCenter);
  mid->addWidget(rate);
  const QString sep = QStringLiteral("<span style=\"color:%1\"> / </span>").arg(cssColor(ZrColors::outline));
  QStringList parts;
  // Each venue's figure gets its own colour, green where the colour list is shorter than the
  // texts. The text is escaped because the label renders HTML, and both values go into one arg()
  // call, so a percent sign and digit inside the text are not taken for a placeholder.
  for (qsizetype i = 0; i < row.venueTexts.size(); ++i)
    parts << QStringLiteral("<span style=\"color:%1\">%2</span>")
                 .arg(argb(row.venueColors.value(i, fund::kGreen)).name(), row.venueTexts[i].toHtmlEscaped());
  auto* venues = new QLabel(parts.join(sep));
  venues->setObjectName(QStringLiteral("venues"));
  venues->setTextFormat(Qt::RichText);
  venues->setFont(ZrText::mono(12, {}).font());
  venues->setAlignment(Qt::AlignHCenter);
  // The label's text is markup, so the plain figures are given separately for screen readers.
  venues->setAccessibleName(row.venueTexts.join(QStringLiteral(" / ")));
  // As with the fitted labels, ignoring the text's width keeps a long line of venues from pushing
  // the columns out of step with the headings.
  venues->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  mid->addWidget(venues);
  h->addLayout(mid, 5);

  auto* right = new QVBoxLayout;
  right->setSpacing(3);
  auto* apy = fundingLabel(row.apyText, ZrText::mono(14, {.color = argb(row.apyColor), .weight = 700}));
  apy->setObjectName(QStringLiteral("apy"));
  apy->setAlignment(Qt::AlignRight);
  right->addWidget(apy);
  // The row supplies the colours and weight of the tag; just the border is derived, from the text
  // colour at 0.3 opacity.
  auto* status = pill(row.statusLabel, row.statusColor, argb(row.statusBg), tinted(row.statusColor, 0.3), row.statusBold);
  status->setObjectName(QStringLiteral("status"));
  right->addWidget(status, 0, Qt::AlignRight);
  h->addLayout(right, 3);
  outer->addLayout(h);
  if (withDivider) outer->addWidget(divider());
  return w;
}

// Ties the screen to its route name. HomePage asks for the same string on the first visit to its
// last tab, so this has to run before then and the two strings must match. The route's argument is
// ignored, and the widget is returned without a parent for the caller to place.
void registerFundingPage() {
  Routes::registerScreen(QStringLiteral("HomeFundingPage"),
                         [](const QVariant&) -> QWidget* { return new HomeFundingPage; });
}

}  // namespace zr

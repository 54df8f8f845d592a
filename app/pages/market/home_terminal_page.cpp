/*
 * Builds one scrolling page of market figures and fills it from ten independent loads. The
 * constructor creates the widgets, draws them with placeholders and then starts the loads, which
 * run side by side and finish in no fixed order. A load that succeeds writes its fields in _s and
 * calls _redraw, which copies the state into the widgets held in _v; one that fails or finds
 * nothing leaves the state as it was. The page can be destroyed while a load is suspended, so a
 * load checks its QPointer before it touches a member.
 */
#include "pages/market/home_terminal_page.h"

#include "core/format.h"
#include "core/tr.h"
#include "frame/routes.h"
#include "pages/market/market_widgets.h"
#include "services/market/market_overview_reads.h"
#include "services/market/market_board.h"
#include "services/market/terminal_metrics.h"
#include "services/market/zr_data.h"
#include "ui/coin_icon.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_delta_badge.h"
#include "ui/zr_icon.h"
#include "ui/zr_pill.h"
#include "ui/zr_section_header.h"
#include "ui/zr_sparkline.h"

#include <QGridLayout>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zr {

namespace {


ZrTextStyle terminalCaption(qreal size = 12) {
  return ZrText::sans({.color = argb(ZrColors::textSecondary), .size = size});
}

// The dominance ring: BTC, ETH and the rest, clockwise from twelve o'clock.
class DominanceRing : public QWidget {
 public:
  DominanceRing() { setFixedSize(110, 110); }
  // Takes the shares as fractions of 1, not as percents. The text is drawn even when a share is
  // none, but the arcs need both shares, since the third arc is what the other two leave.
  void setShares(std::optional<double> b, std::optional<double> e, const QString& btcText) {
    _b = b;
    _e = e;
    _text = btcText;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so the ellipse is inset by half the stroke. At 110 pixels
    // the stroke is 22 wide and the inset 11, which puts the outer edge on the widget's border
    // without cutting it off.
    const qreal w = 0.2 * width();
    const QRectF ring = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    QPen track(withOpacity(ZrColors::surfaceHighest, 0.3), w, Qt::SolidLine, Qt::FlatCap);
    p.setPen(track);
    p.drawEllipse(ring);
    if (_b && _e) {
      // The clamp keeps two shares that add up to more than 1 from giving the rest a negative
      // span. Shares of 0.55 and 0.12 give spans of 198, 43.2 and 118.8 degrees.
      const double sweeps[3] = {std::clamp(*_b, 0.0, 1.0), std::clamp(*_e, 0.0, 1.0),
                                std::clamp(1 - *_b - *_e, 0.0, 1.0)};
      const QColor colors[3] = {argb(ZrColors::accent), argb(ZrColors::cyan), withOpacity(ZrColors::surfaceHighest, 0.5)};
      double start = 90;  // degrees, counter-clockwise from three o'clock
      for (int i = 0; i < 3; ++i) {
        const double span = sweeps[i] * 360;
        if (span > 0) {
          p.setPen(QPen(colors[i], w, Qt::SolidLine, Qt::FlatCap));
          // drawArc takes sixteenths of a degree, and a negative span runs clockwise. A first
          // share of 0.5 gives start 1440 and span -2880, the right half of the ring.
          p.drawArc(ring, int(std::round(start * 16)), -int(std::round(span * 16)));
        }
        start -= span;
      }
    }
    p.setPen(argb(ZrColors::textSecondary));
    p.setFont(ZrText::sans({.size = 12}).font());
    // The hole in the ring is 66 pixels square. The caption sits at the bottom of its upper half
    // and the figure at the top of its lower half, so the two meet at the centre whatever their
    // font heights.
    const QRectF inner = QRectF(rect()).adjusted(w, w, -w, -w);
    p.drawText(inner.adjusted(0, 0, 0, -inner.height() / 2), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("BTC"));
    p.setPen(argb(ZrColors::text));
    p.setFont(ZrText::mono(13, {.weight = 700}).font());
    p.drawText(inner.adjusted(0, inner.height() / 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, _text);
  }

 private:
  std::optional<double> _b;
  std::optional<double> _e;
  QString _text;
};

// One figure of the matrix: title and pill, value and unit, bar, footer.
class MatrixCard : public ZrCard {
 public:
  MatrixCard(const QString& title, const QString& unit, QColor barColor, QColor rest)
      : ZrCard(new QWidget) {
    auto* v = new QVBoxLayout(child());
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* t = marketLabel(title, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12, .weight = 500}));
    // Lets a long title give way. With the Ignored policy its text width no longer counts as a
    // size hint, so the pill keeps its room and the title cannot widen its grid column.
    t->setMinimumWidth(10);
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    head->addWidget(t, 1);
    _pillBox = new QHBoxLayout;
    _pillBox->setContentsMargins(0, 0, 0, 0);
    head->addLayout(_pillBox);
    v->addLayout(head);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    _value = marketLabel(QStringLiteral("--"), ZrText::mono(20, {.color = argb(ZrColors::text), .weight = 700}));
    line->addWidget(_value);
    if (!unit.isEmpty()) line->addWidget(marketLabel(unit, terminalCaption(12)), 0, Qt::AlignBottom);
    line->addStretch(1);
    v->addLayout(line);
    _bar = new SplitBar(6, barColor, rest, true);
    v->addWidget(_bar);
    _footer = marketLabel(QString(), terminalCaption(12));
    v->addWidget(_footer);
  }
  // Runs on every redraw, so an unchanged text and colour return early and keep the pill widget. A
  // change replaces the pill, and an empty text removes it. deleteLater leaves the old widget
  // alive until the event loop runs, so _pill is cleared at once to keep it from being used again.
  void setPill(const QString& text, const QColor& color) {
    if (text == _pillText && color == _pillColor) return;
    _pillText = text;
    _pillColor = color;
    if (_pill) _pill->deleteLater();
    _pill = nullptr;
    if (!text.isEmpty()) {
      _pill = new ZrPill(text, color);
      _pillBox->addWidget(_pill);
    }
  }
  void setValue(const QString& text, const QColor& color) {
    setLabel(_value, text);
    // The colour can only be changed with a whole style here, so the size and weight repeat those
    // given in the constructor and must be changed in both places.
    _value->setTextStyle(ZrText::mono(20, {.color = color, .weight = 700}));
  }
  void setBar(std::optional<double> ratio) { _bar->setRatio(ratio); }
  void setFooter(const QString& text) { setLabel(_footer, text); }

 private:
  QHBoxLayout* _pillBox;
  ZrPill* _pill = nullptr;
  QString _pillText;
  QColor _pillColor;
  ZrLabel* _value;
  SplitBar* _bar;
  ZrLabel* _footer;
};

}  // namespace

// The widgets that _redraw updates. They belong to their Qt parents; the page deletes just this
// struct.
struct HomeTerminalPage::Views {
  ZrLabel* fgValue;
  ZrLabel* fgLabel;
  QHBoxLayout* fgPillBox;
  ZrPill* fgPill = nullptr;
  ZrLabel* yesterday;
  ZrLabel* lastWeek;
  DominanceRing* ring;
  ZrLabel* btcText;
  ZrLabel* ethText;
  ZrLabel* otherText;
  MatrixCard* alt;
  MatrixCard* oi;
  MatrixCard* funding;
  MatrixCard* liq;
  MatrixCard* stable;
  MatrixCard* ls;
  QVBoxLayout* assetsBox;
  // Set once the asset rows have replaced the loading card. From then on _redraw leaves the table
  // alone, even if _s.assets changes.
  bool assetsBuilt = false;
};

HomeTerminalPage::HomeTerminalPage(QWidget* parent) : QWidget(parent), _v(new Views) {
  setObjectName(QStringLiteral("HomeTerminalPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The content follows the viewport's width, and with this bar off anything wider could not be
  // scrolled to by a bar, so the cards have to be able to shrink.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(20, 16, 20, 24);
  col->setSpacing(16);
  scroll->setWidget(content);
  outer->addWidget(scroll);

  // sentiment and dominance, side by side
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new ZrIcon(QStringLiteral("chart"), 15, argb(ZrColors::accent)));
    head->addWidget(marketLabel(zr::tr("term_sentiment_index"), ZrText::sans({.color = argb(ZrColors::text), .size = 13, .weight = 600})), 1);
    _v->fgPillBox = new QHBoxLayout;
    head->addLayout(_v->fgPillBox);
    v->addLayout(head);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    _v->fgValue = marketLabel(QStringLiteral("--"), ZrText::display(24, {.color = argb(ZrColors::text), .weight = 700}));
    _v->fgLabel = marketLabel(QString(), ZrText::sans({.size = 13, .weight = 600}));
    line->addWidget(_v->fgValue);
    line->addWidget(_v->fgLabel, 0, Qt::AlignBottom);
    line->addStretch(1);
    v->addLayout(line);
    v->addWidget(new SentimentScale({withOpacity(ZrColors::down, 0.4), withOpacity(ZrColors::down, 0.7), withOpacity(ZrColors::amber, 0.6), argb(ZrColors::accent),
                                     withOpacity(ZrColors::surfaceHighest, 0.4)}));
    _v->yesterday = marketLabel(QString(), terminalCaption(12));
    _v->lastWeek = marketLabel(QString(), terminalCaption(12));
    v->addWidget(_v->yesterday);
    v->addWidget(_v->lastWeek);
    v->addStretch(1);
    auto* c = new ZrCard(body);
    top->addWidget(c, 1);
  }
  {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new ZrIcon(QStringLiteral("chart"), 15, argb(ZrColors::cyan)));
    head->addWidget(marketLabel(zr::tr("term_dominance"), ZrText::sans({.color = argb(ZrColors::text), .size = 13, .weight = 600})), 1);
    v->addLayout(head);
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    _v->ring = new DominanceRing;
    row->addWidget(_v->ring);
    auto* legend = new QVBoxLayout;
    legend->setSpacing(8);
    // value is an out parameter: the label is created here and its address is stored in the views,
    // so that _redraw can fill it later.
    auto legendLine = [&legend](const QString& name, QColor color, ZrLabel** value) {
      auto* h = new QHBoxLayout;
      h->setSpacing(8);
      auto* dot = new QWidget;
      dot->setFixedSize(8, 8);
      dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(color.name(QColor::HexArgb)));
      h->addWidget(dot);
      h->addWidget(marketLabel(name, terminalCaption(12)));
      h->addStretch(1);
      *value = marketLabel(QStringLiteral("--"), ZrText::mono(13, {.color = color, .weight = 700}));
      h->addWidget(*value);
      legend->addLayout(h);
    };
    legendLine(QStringLiteral("BTC"), argb(ZrColors::accent), &_v->btcText);
    legendLine(QStringLiteral("ETH"), argb(ZrColors::cyan), &_v->ethText);
    legendLine(QStringLiteral("Other"), argb(ZrColors::textSecondary), &_v->otherText);
    legend->addStretch(1);
    row->addLayout(legend, 1);
    v->addLayout(row);
    top->addWidget(new ZrCard(body), 1);
  }
  col->addLayout(top);

  {
    ZrSectionHeader::Options o;
    o.trailing = zr::tr("term_matrix_trailing");
    col->addWidget(new ZrSectionHeader(zr::tr("term_matrix_section"), o));
  }
  auto* grid = new QGridLayout;
  grid->setSpacing(12);
  const QColor rest = withOpacity(ZrColors::surfaceHighest, 0.4);
  _v->alt = new MatrixCard(zr::tr("term_alt_season"), QStringLiteral("/100"), argb(ZrColors::accent), rest);
  _v->oi = new MatrixCard(zr::tr("term_open_interest"), {}, argb(ZrColors::up), rest);
  _v->funding = new MatrixCard(zr::tr("term_funding_weighted"), {}, withOpacity(ZrColors::up, 0.8), rest);
  _v->liq = new MatrixCard(zr::tr("term_liq_total"), {}, withOpacity(ZrColors::down, 0.7), rest);
  _v->stable = new MatrixCard(zr::tr("term_stable_index"), {}, argb(ZrColors::up), rest);
  _v->ls = new MatrixCard(zr::tr("term_long_short_ratio"), {}, argb(ZrColors::accent), withOpacity(ZrColors::down, 0.7));
  // Three rows of two.
  const QList<MatrixCard*> cards{_v->alt, _v->oi, _v->funding, _v->liq, _v->stable, _v->ls};
  // The order of the list is the order on screen: index 3, the liquidation card, lands in row 1,
  // column 1.
  for (int i = 0; i < cards.size(); ++i) grid->addWidget(cards[i], i / 2, i % 2);
  for (int c = 0; c < 2; ++c) grid->setColumnStretch(c, 1);
  col->addLayout(grid);

  {
    ZrSectionHeader::Options o;
    o.trailing = zr::tr("term_assets_trailing");
    col->addWidget(new ZrSectionHeader(zr::tr("term_assets_section"), o));
  }
  // The holder keeps the table's place in the column, so _redraw can swap the loading card for the
  // rows without touching the page's main layout.
  auto* holder = new QWidget;
  _v->assetsBox = new QVBoxLayout(holder);
  _v->assetsBox->setContentsMargins(0, 0, 0, 0);
  auto* loading = marketLabel(zr::tr("mkt_loading"), terminalCaption(13));
  loading->setAlignment(Qt::AlignCenter);
  loading->setMinimumHeight(60);
  _v->assetsBox->addWidget(new ZrCard(loading));
  col->addWidget(holder);
  col->addStretch(1);
  // Puts the placeholders in place. This must follow the creation of the widgets, because _redraw
  // uses the pointers in _v unchecked, and precede the loads, because a QCoro task starts running
  // when it is called and may reach _redraw without ever suspending.
  _redraw();

  // Started together, not awaited.
  auto source = _loadSource();
  // These Task objects go out of scope with the constructor, but QCoro does not cancel a coroutine
  // when its Task is destroyed. The loads run on by themselves, which is why they guard against
  // the page having gone.
  auto senti = _loadSentiment();
  auto funding = _loadFunding();
  auto indicators = _loadIndicators();
  auto dominance = _loadDominance();
  auto oi = _loadOpenInterest();
  auto liq = _loadLiqTotal();
  auto stable = _loadStableSupply();
  auto ls = _loadLongShort();
  auto assets = _loadAssets();
}

// A load still suspended here finds its QPointer null when it resumes and returns before it can
// reach the deleted views.
HomeTerminalPage::~HomeTerminalPage() { delete _v; }

// Draws from the whole of _s whichever load called it, so it has to cope with any mix of present
// and absent figures.
void HomeTerminalPage::_redraw() {
  const QColor lightBlue = argb(ZrColors::accentLight);
  const QColor text = argb(ZrColors::text);
  // sentiment
  setLabel(_v->fgValue, _s.fgValue ? QString::number(*_s.fgValue) : QStringLiteral("--"));
  setLabel(_v->fgLabel, _s.fgLabel);
  _v->fgLabel->setTextStyle(ZrText::sans({.color = _s.fgColor, .size = 13, .weight = 600}));
  // The last history entry counts as today, so the one before it is yesterday and the eighth from
  // the end is a week ago. With 30 entries those are indexes 28 and 22. Lists shorter than 2 or 8
  // entries would be indexed below zero, hence the two size checks.
  const bool hasHistory = _s.history && _s.history->size() >= 2;
  if (_v->fgPill) {
    _v->fgPill->deleteLater();
    _v->fgPill = nullptr;
  }
  if (hasHistory && _s.fgValue) {
    // Today's side is the current value, not the last history entry. A value of 46 against 40
    // gives "+6"; no change gives "+0" in the rising colour, and a fall gets its minus sign from
    // QString::number.
    const int diff = *_s.fgValue - _s.history->at(_s.history->size() - 2);
    const QString d = (diff >= 0 ? QStringLiteral("+") : QString()) + QString::number(diff);
    _v->fgPill = new ZrPill(zr::tr("term_vs_yesterday").replace(QStringLiteral("{diff}"), d), argb(diff < 0 ? ZrColors::down : ZrColors::up));
    _v->fgPillBox->addWidget(_v->fgPill);
  }
  _v->yesterday->setVisible(hasHistory);
  // hasHistory comes first because it also proves that the optional holds a list, which size()
  // needs.
  _v->lastWeek->setVisible(hasHistory && _s.history->size() >= 8);
  if (hasHistory) {
    const QList<int>& h = *_s.history;
    const int y = h.at(h.size() - 2);
    setLabel(_v->yesterday, zr::tr("term_yesterday_line")
                                .replace(QStringLiteral("{v}"), QString::number(y))
                                .replace(QStringLiteral("{label}"), zr::tr(terminal::fgLabelFor(y))));
    if (h.size() >= 8) {
      const int w = h.at(h.size() - 8);
      setLabel(_v->lastWeek, zr::tr("term_lastweek_line")
                                 .replace(QStringLiteral("{v}"), QString::number(w))
                                 .replace(QStringLiteral("{label}"), zr::tr(terminal::fgLabelFor(w))));
    }
  }
  // dominance
  _v->ring->setShares(_s.btcShare, _s.ethShare, _s.btcText.value_or(QStringLiteral("--")));
  setLabel(_v->btcText, _s.btcText.value_or(QStringLiteral("--")));
  setLabel(_v->ethText, _s.ethText.value_or(QStringLiteral("--")));
  setLabel(_v->otherText, _s.otherText.value_or(QStringLiteral("--")));
  // matrix
  _v->alt->setPill(QStringLiteral("BTC Season"), lightBlue);
  _v->alt->setValue(_s.altText.value_or(QStringLiteral("--")), text);
  _v->alt->setBar(_s.altRatio);
  _v->alt->setFooter(_s.altFooter);
  _v->oi->setPill(zr::tr(_s.oiPillKey), lightBlue);
  _v->oi->setValue(_s.oiText.value_or(QStringLiteral("--")), text);
  // The fill is a constant that appears together with the figure; it does not scale with the
  // amount.
  _v->oi->setBar(_s.oiText ? std::optional<double>(0.68) : std::nullopt);
  _v->oi->setFooter(zr::tr("term_oi_footer"));
  _v->funding->setPill(zr::tr("term_funding_pill"), _s.fundingColor);
  _v->funding->setValue(_s.fundingText.value_or(QStringLiteral("--")), _s.fundingColor);
  _v->funding->setBar(_s.fundingRatio);
  _v->funding->setFooter(zr::tr("term_funding_footer"));
  _v->liq->setPill(_s.liqCount, lightBlue);
  _v->liq->setValue(_s.liqTotal.value_or(QStringLiteral("--")), text);
  _v->liq->setBar(_s.liqTotal ? std::optional<double>(0.5) : std::nullopt);
  _v->liq->setFooter(zr::tr("term_liq_footer"));
  _v->stable->setPill(_s.stableChange, argb(ZrColors::up));
  _v->stable->setValue(_s.stableText.value_or(QStringLiteral("--")), text);
  _v->stable->setBar(_s.stableText ? std::optional<double>(0.78) : std::nullopt);
  _v->stable->setFooter(zr::tr("term_stable_footer"));
  _v->ls->setPill(zr::tr("term_pill_binance_acct"), lightBlue);
  _v->ls->setValue(_s.lsText.value_or(QStringLiteral("--")), text);
  _v->ls->setBar(_s.longShare);
  _v->ls->setFooter(_s.lsFooter);
  // assets, built once when they arrive
  if (_s.assets && !_v->assetsBuilt) {
    _v->assetsBuilt = true;
    // takeAt hands the layout item to the caller, and deleting that item does not delete its
    // widget, so the two are released separately.
    while (QLayoutItem* item = _v->assetsBox->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (int i = 0; i < _s.assets->size(); ++i) {
      const AssetRow& r = _s.assets->at(i);
      if (i > 0) {
        auto* line = new QWidget;
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background:%1;").arg(withOpacity(ZrColors::outlineVariant, 0.5).name(QColor::HexArgb)));
        v->addWidget(line);
      }
      auto* row = new QWidget;
      // Gives the row a name it can be found by, such as "asset_BTC".
      row->setObjectName(QStringLiteral("asset_") + r.symbol);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 10, 0, 10);
      h->setSpacing(10);
      h->addWidget(new CoinIcon(r.symbol, 32));
      auto* names = new QVBoxLayout;
      names->setSpacing(2);
      auto* nl = new QHBoxLayout;
      nl->setSpacing(0);
      nl->addWidget(marketLabel(r.symbol, ZrText::sans({.color = text, .size = 14, .weight = 700})));
      nl->addWidget(marketLabel(QStringLiteral("/USDT"), terminalCaption(12)));
      nl->addStretch(1);
      names->addLayout(nl);
      auto* sub = new QHBoxLayout;
      sub->setSpacing(8);
      sub->addWidget(marketLabel(r.volText, terminalCaption(12)));
      sub->addWidget(marketLabel(r.rateText, ZrText::mono(12, {.color = r.rateColor})));
      sub->addStretch(1);
      names->addLayout(sub);
      h->addLayout(names, 1);
      QList<qreal> spark(r.spark.begin(), r.spark.end());
      h->addWidget(new ZrSparkline(spark, r.changeColor, 64, 24, 2));
      h->addSpacing(12);
      auto* right = new QVBoxLayout;
      right->setSpacing(4);
      auto* price = marketLabel(r.priceText, ZrText::mono(14, {.color = text, .weight = 700}));
      price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      price->setMinimumWidth(100);
      right->addWidget(price);
      right->addWidget(new ZrDeltaBadge(r.changeText, r.up), 0, Qt::AlignRight);
      h->addLayout(right);
      v->addWidget(row);
    }
    ZrCard::Options o;
    o.padding = QMargins(14, 4, 14, 4);
    _v->assetsBox->addWidget(new ZrCard(body, o));
  }
  // Lay out what changed now, so the frame that follows never shows a
  // label clipped to its old size.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Sent after the layout pass, so a listener can measure settled widgets. The call made from the
  // constructor emits it before anything can have connected.
  emit redrawn();
}

// ---- loads -------------------------------------------------------------------

QCoro::Task<void> HomeTerminalPage::_loadSource() {
  // Changes just the pill text on the open-interest card; the figure itself comes from
  // _loadOpenInterest. When the key already matches, no redraw is made.
  QPointer<HomeTerminalPage> self = this;
  const QString source = co_await ZrData::marketSource();
  if (!self) co_return;
  if (source == QLatin1String("coinglass") && _s.oiPillKey != QLatin1String("term_pill_all_perp")) {
    _s.oiPillKey = QStringLiteral("term_pill_all_perp");
    _redraw();
  }
}

QCoro::Task<void> HomeTerminalPage::_loadSentiment() {
  QPointer<HomeTerminalPage> self = this;
  const std::optional<overview_reads::Sentiment> read = co_await overview_reads::sentiment();
  if (!self || !read) co_return;
  // The value and the history may be missing independently of each other. This flag saves a redraw
  // when the read brought neither.
  bool changed = false;
  if (const std::optional<int> v = read->fearGreedAnywhere) {
    _s.fgValue = *v;
    _s.fgLabel = zr::tr(terminal::fgLabelFor(*v));
    // 55 and above takes the rising colour, 45 to 54 amber, and 44 or less the falling one. The
    // label is chosen separately by terminal::fgLabelFor, so moving these bounds does not move the
    // label's.
    _s.fgColor = argb(*v > 54 ? ZrColors::up : (*v >= 45 ? ZrColors::amber : ZrColors::down));
    changed = true;
  }
  if (read->history) {
    _s.history = *read->history;
    changed = true;
  }
  if (changed) _redraw();
}

QCoro::Task<void> HomeTerminalPage::_loadFunding() {
  QPointer<HomeTerminalPage> self = this;
  const QString btc = QStringLiteral("BTC");
  const std::optional<overview_reads::Funding> read = co_await overview_reads::funding(btc);
  if (!self || !read || !read->anywhereMean) co_return;
  const double rate = *read->anywhereMean;
  _s.fundingText = terminal::signedPercent(rate, 4);
  _s.fundingColor = argb(rate >= 0 ? ZrColors::up : ZrColors::down);
  // The rate is in percent, like the other figures given to signedPercent. The span from -0.05 to
  // 0.05 is laid over the bar with zero in the middle: 0.01 gives 0.6, while 0.08 gives 1.3 and is
  // cut to 0.98. The limits keep the bar from becoming quite empty or quite full.
  _s.fundingRatio = std::clamp((rate + 0.05) / 0.1, 0.02, 0.98);
  _redraw();
}

QCoro::Task<void> HomeTerminalPage::_loadIndicators() {
  QPointer<HomeTerminalPage> self = this;
  const std::optional<overview_reads::AltSeason> read = co_await overview_reads::altSeason();
  if (!self || !read) co_return;
  _s.altText = fixedDecimals(read->value, 0);
  // The value is on a scale of 100, so 37 fills 0.37 of the bar. The clamp holds the bar in range,
  // while the text above shows the value as it came, rounded to a whole number.
  _s.altRatio = std::clamp(read->value / 100, 0.0, 1.0);
  // The footer needs the day's change; without one it keeps "--".
  if (read->change1d) {
    _s.altFooter = zr::tr("term_alt_change")
                       .replace(QStringLiteral("{sign}"), *read->change1d >= 0 ? QStringLiteral("+") : QString())
                       .replace(QStringLiteral("{n}"), fixedDecimals(*read->change1d, 0));
  }
  _redraw();
}

QCoro::Task<void> HomeTerminalPage::_loadDominance() {
  QPointer<HomeTerminalPage> self = this;
  GlobalStats g;
  // Nothing awaits this task to receive an error, so a thrown one ends the load here and the
  // figures stay as they are.
  try {
    g = co_await ZrData::globalStats();
  } catch (...) {
    co_return;
  }
  // One of the two is enough to go on. Its text is then shown, but the ring stays an empty track
  // until both shares are known.
  if (!self || (!g.btcDominance && !g.ethDominance)) co_return;
  if (g.btcDominance) {
    _s.btcText = fixedDecimals(*g.btcDominance, 1) + QStringLiteral("%");
    _s.btcShare = std::clamp(*g.btcDominance / 100, 0.0, 1.0);
  }
  if (g.ethDominance) {
    _s.ethText = fixedDecimals(*g.ethDominance, 1) + QStringLiteral("%");
    _s.ethShare = std::clamp(*g.ethDominance / 100, 0.0, 1.0);
  }
  if (_s.btcShare && _s.ethShare) {
    // Needs both shares, since a missing one would be counted into the rest. Shares of 56.2 and
    // 11.8 percent leave 32.0.
    const double other = std::clamp(100 - (*_s.btcShare + *_s.ethShare) * 100, 0.0, 100.0);
    _s.otherText = fixedDecimals(other, 1) + QStringLiteral("%");
  }
  _redraw();
}

QCoro::Task<void> HomeTerminalPage::_loadOpenInterest() {
  QPointer<HomeTerminalPage> self = this;
  const std::optional<double> oi = co_await overview_reads::openInterestUsd();
  if (!self || !oi) co_return;
  _s.oiText = ZrData::fmtUsdCompact(*oi);
  _redraw();
}

QCoro::Task<void> HomeTerminalPage::_loadLiqTotal() {
  QPointer<HomeTerminalPage> self = this;
  const std::optional<overview_reads::Liquidations> read = co_await overview_reads::liquidations24h();
  if (!self || !read) co_return;
  const double sum = read->listedUsd;
  const qint64 count = read->listedCount;
  // Written as !(sum > 0) so that a NaN sum counts as nothing too. Such a sum ends the load just
  // when the count is also zero.
  if (!(sum > 0) && count == 0) co_return;
  _s.liqTotal = sum > 0 ? ZrData::fmtUsdCompact(sum) : QStringLiteral("--");
  // With a sum but no count the total is shown without a pill, because setPill removes the pill
  // for an empty text.
  _s.liqCount = count < 1 ? QString() : zr::tr("term_liq_count").replace(QStringLiteral("{n}"), QString::number(count));
  _redraw();
}

QCoro::Task<void> HomeTerminalPage::_loadStableSupply() {
  QPointer<HomeTerminalPage> self = this;
  LiquidityOverview l;
  try {
    l = co_await ZrData::liquidityOverview();
  } catch (...) {
    co_return;
  }
  if (!self || !l.stableTotalUsd) co_return;
  _s.stableText = ZrData::fmtUsdCompact(*l.stableTotalUsd);
  // A missing day change does not hold back the total: the pill then shows "--" in place of the
  // percent.
  _s.stableChange = l.stableChange1dPct ? QStringLiteral("24H ") + terminal::signedPercent(*l.stableChange1dPct, 2)
                                        : QStringLiteral("24H --");
  _redraw();
}

QCoro::Task<void> HomeTerminalPage::_loadLongShort() {
  QPointer<HomeTerminalPage> self = this;
  LongShortRatio r;
  try {
    r = co_await ZrData::longShortRatio();
  } catch (...) {
    co_return;
  }
  // Text, bar and footer are set together, so both sides must be present. A short side of zero is
  // refused because the ratio divides by it.
  if (!self || !r.longPct || !r.shortPct || *r.shortPct == 0) co_return;
  // The text is long divided by short, while the bar takes the long side as a fraction of 100.
  // With 60 and 40 the text is 1.50 and the bar 0.6.
  _s.lsText = fixedDecimals(*r.longPct / *r.shortPct, 2);
  _s.longShare = std::clamp(*r.longPct / 100, 0.0, 1.0);
  _s.lsFooter = zr::tr("term_ls_footer")
                    .replace(QStringLiteral("{long}"), fixedDecimals(*r.longPct, 1))
                    .replace(QStringLiteral("{short}"), fixedDecimals(*r.shortPct, 1));
  _redraw();
}

namespace {

// The parameters are taken by value, so the coroutine's frame keeps its own copies across the
// awaits. The task ends with either a row or an exception, and _loadAssets gets it when it awaits
// the task.
QCoro::Task<HomeTerminalPage::AssetRow> buildAssetRow(QString symbol, QList<OkxTicker> tickers) {
  const QString instId = symbol + QStringLiteral("-USDT-SWAP");
  std::optional<OkxTicker> ticker;
  for (const OkxTicker& t : tickers)
    if (t.instId == instId) {
      ticker = t;
      break;
    }
  // Kept in the task and rethrown where it is awaited. _loadAssets has already looked for the same
  // ids in the same list, so this covers a caller that has not.
  if (!ticker) throw StateException(QStringLiteral("no ticker ") + symbol);
  const std::optional<overview_reads::Funding> funding = co_await overview_reads::funding(symbol);
  // Folds a failed read and a read without a mean into one none, which the row shows as not
  // available.
  const std::optional<double> rate = funding ? funding->anywhereMean : std::nullopt;
  QList<double> spark;
  // The sparkline is optional: if it fails, the list stays empty and the row is still built.
  try {
    spark = co_await ZrData::sparkline(instId);
  } catch (...) {
  }
  HomeTerminalPage::AssetRow row;
  row.symbol = symbol;
  row.spark = spark;
  // The turnover in USD as the market list shows it.
  row.volText = zr::tr("term_vol_prefix")
                    .replace(QStringLiteral("{v}"), board::turnoverText(ticker->instId, ticker->volCcy24h, ticker->last));
  if (rate) {
    row.rateText = zr::tr("term_rate_prefix").replace(QStringLiteral("{v}"), terminal::signedPercent(*rate, 3));
    row.rateColor = argb(*rate >= 0 ? ZrColors::up : ZrColors::down);
  } else {
    row.rateText = zr::tr("term_rate_na");
    row.rateColor = argb(ZrColors::outline);
  }
  // The percent change since the open: 100 to 103.5 gives 3.5. A zero open would be a division by
  // zero, so it counts as no change, which is then shown as up.
  const double change = ticker->open24h != 0 ? (ticker->last - ticker->open24h) / ticker->open24h * 100 : 0;
  row.changeText = terminal::signedPercent(change, 2);
  row.up = change >= 0;
  row.changeColor = argb(row.up ? ZrColors::up : ZrColors::down);
  row.priceText = terminal::fmtPrice(ticker->last);
  co_return row;
}

}  // namespace

QCoro::Task<void> HomeTerminalPage::_loadAssets() {
  QPointer<HomeTerminalPage> self = this;
  try {
    const QString type = QStringLiteral("SWAP");
    const QList<OkxTicker> tickers = co_await ZrData::tickers(type);
    const QStringList symbols{QStringLiteral("BTC"), QStringLiteral("ETH"), QStringLiteral("SOL"), QStringLiteral("SUI")};
    // A missing swap fails the whole list before anything else is asked.
    for (const QString& s : symbols) {
      const QString id = s + QStringLiteral("-USDT-SWAP");
      if (std::none_of(tickers.begin(), tickers.end(), [&id](const OkxTicker& t) { return t.instId == id; }))
        co_return;
    }
    // A std::vector, because a Task can be moved but not copied. Calling buildAssetRow also starts
    // it, so the four builds are under way before the first is awaited.
    std::vector<QCoro::Task<AssetRow>> builds;
    for (const QString& s : symbols) builds.push_back(buildAssetRow(s, tickers));
    QList<AssetRow> rows;
    for (auto& b : builds) {
      // Awaited in the order of symbols, so the rows keep that order whichever build finishes
      // first. If one throws, the catch below drops all the rows and the table is left as it was.
      AssetRow r = co_await std::move(b);
      rows.append(r);
    }
    // The awaits above used locals alone, so this is the first point where the page itself must
    // still exist.
    if (!self) co_return;
    _s.assets = rows;
    _redraw();
  } catch (...) {
  }
}

void registerHomeTerminalPage() {
  // The factory ignores the route's argument and returns a page without a parent, so its caller
  // has to take ownership. Creating the page also starts its loads.
  Routes::registerScreen(QStringLiteral("HomeTerminalPage"),
                         [](const QVariant&) -> QWidget* { return new HomeTerminalPage; });
}

}  // namespace zr

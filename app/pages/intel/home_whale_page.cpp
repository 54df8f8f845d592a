/*
 * Draws the whale tracking page from a WhaleBoard the page owns. The filter, the threshold and the
 * push settings live in the board and the widgets are built from them, so a choice survives when
 * the content is thrown away and made again. The board's changed signal leads to a rebuild, while
 * a choice of filter or threshold is written straight into the board and followed by a rebuild by
 * hand. The detail, threshold and subscription sheets are handed to BottomSheet and not to the
 * rebuilt list. The subscription sheet redraws itself on the board's sheetChanged, and the board
 * must be told when that sheet opens and when it goes.
 */
#include "pages/intel/home_whale_page.h"

#include "core/tr.h"
#include "core/zr_data_fmt.h"
#include "frame/routes.h"
#include "services/intel/whale_board.h"
#include "ui/bottom_sheet.h"
#include "ui/coin_icon.h"
#include "ui/pull_refresh_list.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/zr_card.h"
#include "ui/zr_glow_dot.h"
#include "ui/zr_icon.h"
#include "ui/zr_label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zr {

namespace {

// Writes a colour as a style sheet rgba() value. The opacity a (0 to 1) replaces whatever alpha c
// carries, so the default of 1.0 makes even a translucent c opaque.
QString whaleCss(QRgb c, double a = 1.0) {
  QColor q = QColor::fromRgba(c);
  q.setAlphaF(float(a));
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(q.alphaF());
}

// The label is made without a parent; the layout it is added to gives it one and with that an
// owner. Text interaction is off, so the text can't be selected.
ZrLabel* whaleLabel(const QString& text, const ZrTextStyle& style) {
  auto* l = new ZrLabel(text, style);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

// The switch has no default, so a compiler can warn when a direction is added. A direction without
// a sign of its own breaks out to the two-way arrow after the switch.
QString glyph(const WhaleFeedItem& item) {
  switch (item.direction) {
    case WhaleFeedItem::Direction::shortMove: return QStringLiteral("⚠");
    case WhaleFeedItem::Direction::longMove: return QStringLiteral("⊕");
    case WhaleFeedItem::Direction::other: break;
  }
  return QStringLiteral("⇄");
}

// The order of the tests matters: a missing total wins over a missing change, so a figure shown as
// "--" gets the same grey whether or not a change came with it. A change of exactly 0 counts as
// up.
QColor changeColour(std::optional<double> total, std::optional<double> change) {
  if (!total) return argb(ZrColors::textSecondary);
  if (!change) return argb(ZrColors::outline);
  return argb(*change >= 0 ? ZrColors::up : ZrColors::down);
}

// The visible text also becomes the accessible name. Callers that add a tick or an arrow to the
// text, or draw their own caption on an empty button, set the accessible name again afterwards.
QPushButton* flatButton(const QString& text, const QString& name) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  b->setAccessibleName(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  return b;
}

// A sheet body with the sheet's own background.
QWidget* sheetBody(QRgb background) {
  auto* w = new QWidget;
  // A plain QWidget doesn't fill itself with its palette's Window colour unless this is set. With
  // the palette, no style sheet is needed here that would cascade to the widgets in the sheet.
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, argb(background));
  w->setPalette(pal);
  return w;
}

}  // namespace

HomeWhalePage::HomeWhalePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HomeWhalePage"));
  // The board is a child of the page, so it goes with the page. It has to exist before rebuild(),
  // because the sections read it while they are built.
  _board = new WhaleBoard(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The reload callback is held by the list and goes through a guarded pointer: a pull that comes
  // when the board is gone finishes at once and doesn't touch a dead object.
  QPointer<WhaleBoard> board(_board);
  _list = new PullRefreshList([board]() -> QCoro::Task<void> {
    if (board) co_await board->load();
  });
  _list->contentLayout()->setContentsMargins(24, 20, 24, 32);
  _list->contentLayout()->setSpacing(16);
  layout->addWidget(_list);
  // Both signals are connected before start(), so nothing the board reports from its start on is
  // missed.
  connect(_board, &WhaleBoard::changed, this, &HomeWhalePage::rebuild);
  connect(_board, &WhaleBoard::notice, this, [this](const QString& text, bool error) {
    showToast(this, text, error);
  });
  // Builds the page once from what the board holds now, so there is something to see before the
  // first changed signal. It needs _list, which is why it comes after the list is made.
  rebuild();
  _board->start();
}

// Replaces the whole content rather than updating it. A pointer to a widget of an earlier build is
// therefore no longer good after this call and must be looked up again. The margins and spacing
// are set in the constructor and not again here.
void HomeWhalePage::rebuild() {
  _list->clearContent();
  QVBoxLayout* content = _list->contentLayout();
  content->addWidget(_liquidityOverview());
  content->addWidget(_whaleFeedSection());
  content->addWidget(_alertThresholdButton(), 0, Qt::AlignHCenter);
  // The stretch takes the spare height, so a short feed keeps the sections at the top instead of
  // spreading them over the page.
  content->addStretch(1);
}

// A missing total turns both the value and the change into "--", even when a change is given. With
// a total but no change, the value is shown and fmtPct gets the empty optional to word it.
QWidget* HomeWhalePage::_metricBox(const QString& title, std::optional<double> total,
                                   std::optional<double> change, const QString& caption) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("MetricBox"));
  // The id selector keeps the background and the round corners on the box itself. Without it the
  // rule would also apply to the labels inside.
  box->setStyleSheet(QStringLiteral("#MetricBox { background: %1; border-radius: 12px; }")
      .arg(cssColor(ZrColors::surfaceLowest)));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(6);
  v->addWidget(whaleLabel(title, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  auto* value = whaleLabel(total ? ZrDataFmt::fmtUsdCompact(*total) : QStringLiteral("--"),
                      ZrText::mono(22, {.color = Qt::white, .weight = 700}));
  // Both metric boxes use the same object names for their value and change, so a search by name
  // has to start from the box that is meant, not from the page.
  value->setObjectName(QStringLiteral("MetricValue"));
  row->addWidget(value);
  auto* pct = whaleLabel(total ? whale::fmtPct(change) : QStringLiteral("--"),
                    ZrText::mono(12, {.color = changeColour(total, change), .weight = 600}));
  pct->setObjectName(QStringLiteral("MetricChange"));
  row->addWidget(pct, 0, Qt::AlignBottom);
  row->addStretch(1);
  v->addLayout(row);
  v->addWidget(whaleLabel(caption, ZrText::sans({.color = argb(ZrColors::outline), .size = 12})));
  return box;
}

QWidget* HomeWhalePage::_liquidityOverview() {
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  auto* title = new QHBoxLayout;
  title->setSpacing(8);
  title->addWidget(whaleLabel(QStringLiteral("◎"), ZrText::sans({.color = argb(ZrColors::primary), .size = 16})));
  title->addWidget(whaleLabel(zr::tr(QStringLiteral("whale_liq_overview")),
                         ZrText::sans({.color = Qt::white, .size = 16, .weight = 700})));
  title->addStretch(1);
  // An active bell in green while push is on, else an outlined grey one.
  auto* bell = new ZrIconButton(_board->pushEnabled ? QStringLiteral("bell_filled") : QStringLiteral("bell"), 18,
                                argb(_board->pushEnabled ? ZrColors::up : ZrColors::textSecondary));
  bell->setObjectName(QStringLiteral("Bell"));
  bell->setAccessibleName(zr::tr(QStringLiteral("whale_notify")));
  bell->setCheckable(true);
  bell->setChecked(_board->pushEnabled);
  // The checked state and this property both show pushEnabled as it was at build time; a later
  // change reaches the bell through the next rebuild.
  bell->setProperty("active", _board->pushEnabled);
  // The bell doesn't switch push by itself. It leads to the subscription sheet, or to a login
  // notice when nobody is logged in.
  connect(bell, &QAbstractButton::clicked, this, &HomeWhalePage::_openSubscribeSheet);
  title->addWidget(bell);
  if (_board->pushEnabled) title->addWidget(new ZrGlowDot(argb(ZrColors::up), 5), 0, Qt::AlignTop);
  auto* pill = new QWidget;
  pill->setObjectName(QStringLiteral("LivePill"));
  pill->setStyleSheet(QStringLiteral("#LivePill { background: rgba(0,227,136,0.1); border-radius: 10px; }"));
  auto* ph = new QHBoxLayout(pill);
  ph->setContentsMargins(8, 3, 10, 3);
  ph->setSpacing(6);
  ph->addWidget(new ZrGlowDot(argb(ZrColors::up), 6));
  ph->addWidget(whaleLabel(zr::tr(QStringLiteral("whale_listening_24h")), ZrText::sans({.color = argb(ZrColors::up), .size = 12})));
  title->addWidget(pill);
  v->addLayout(title);

  // With no liquidity in the board, a default overview goes through the same code, so the sections
  // below need no separate path for missing data.
  const LiquidityOverview liq = _board->liquidity.value_or(LiquidityOverview{});
  auto* metrics = new QHBoxLayout;
  metrics->setSpacing(12);
  metrics->addWidget(_metricBox(zr::tr(QStringLiteral("whale_stable_total")), liq.stableTotalUsd,
                                liq.stableChange1dPct, zr::tr(QStringLiteral("whale_stable_caption"))), 1);
  metrics->addWidget(_metricBox(zr::tr(QStringLiteral("whale_tvl_total")), liq.tvlTotalUsd,
                                liq.tvlChange1dPct, zr::tr(QStringLiteral("whale_tvl_caption"))), 1);
  v->addLayout(metrics);

  auto* stables = new QWidget;
  stables->setObjectName(QStringLiteral("StablesBox"));
  stables->setStyleSheet(QStringLiteral("#StablesBox { background: %1; border-radius: 12px; }")
      .arg(cssColor(ZrColors::surfaceLowest)));
  auto* sv = new QVBoxLayout(stables);
  sv->setContentsMargins(14, 12, 14, 12);
  sv->setSpacing(8);
  auto* sh = new QHBoxLayout;
  sh->addWidget(whaleLabel(zr::tr(QStringLiteral("whale_top_stable")), ZrText::sans({.color = Qt::white, .size = 13, .weight = 600})));
  sh->addStretch(1);
  sh->addWidget(whaleLabel(zr::tr(QStringLiteral("whale_circ_change")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  sv->addLayout(sh);
  // An empty list gets one "no data" row in place of the coins; the loop below then runs zero
  // times.
  if (liq.topStables.isEmpty()) {
    auto* none = whaleLabel(zr::tr(QStringLiteral("no_data")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
    none->setObjectName(QStringLiteral("StablesEmpty"));
    sv->addWidget(none);
  }
  for (const StableCoin& coin : liq.topStables) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("stable:") + coin.name);
    auto* rh = new QHBoxLayout(row);
    rh->setContentsMargins(0, 0, 0, 0);
    auto* name = whaleLabel(coin.name, ZrText::sans({.color = argb(ZrColors::text), .size = 13}));
    // The width of the name is ignored by the layout, so the name gets what the two figures leave
    // over and a long one can't push them out of the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rh->addWidget(name, 1);
    rh->addWidget(whaleLabel(whale::fmtCap(coin.circulatingUsd), ZrText::mono(13, {.color = Qt::white})));
    auto* pct = whaleLabel(whale::fmtPct(coin.change1dPct),
                      ZrText::mono(12, {.color = coin.change1dPct ? changeColour(0.0, coin.change1dPct) : argb(ZrColors::outline)}));
    // Each coin has a row layout of its own, so nothing else lines the columns up. The common
    // minimum width and the right alignment put the percentages under each other as long as they
    // fit into 70 pixels.
    pct->setMinimumWidth(70);
    pct->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rh->addWidget(pct);
    sv->addWidget(row);
  }
  v->addWidget(stables);

  auto* pills = new QHBoxLayout;
  pills->setSpacing(8);
  // The first text of a pair is the value stored in the board's filter and compared with it, the
  // second is the key of the caption. The stored value is data and must not be translated along
  // with the captions.
  const QList<QPair<QString, QString>> filters{{QString(), QStringLiteral("whale_filter_all")},
                                              {QStringLiteral("异动"), QStringLiteral("whale_filter_position")}};
  for (const auto& [value, key] : filters) {
    const bool on = value == _board->filter;
    auto* pill = flatButton(zr::tr(key), QStringLiteral("filter:") + (value.isEmpty() ? QStringLiteral("all") : QStringLiteral("position")));
    pill->setStyleSheet(on ? QStringLiteral("QPushButton { color: %1; font-weight: 700; background: %2; border-radius: 14px; padding: 5px 14px; border: none; }")
        .arg(cssColor(ZrColors::text), cssColor(ZrColors::accent))
                           : QStringLiteral("QPushButton { color: %1; background: rgba(39,42,49,0.6); border-radius: 14px; padding: 5px 14px; border: 1px solid rgba(43,46,58,0.8); }")
                               .arg(cssColor(ZrColors::textSecondary)));
    // A copy for the handler to keep: value refers into the local list, which is gone by the time
    // of a click.
    const QString f = value;
    connect(pill, &QPushButton::clicked, this, [this, f] {
      // This is a plain assignment to the board's field, so the page redraws itself right here and
      // doesn't wait for a signal.
      _board->filter = f;
      rebuild();
    });
    pills->addWidget(pill);
  }
  pills->addStretch(1);
  v->addLayout(pills);
  return new ZrCard(body, {.padding = {16, 16, 16, 16}, .radius = 16});
}

QWidget* HomeWhalePage::_feedCard(const WhaleFeedItem& item) {
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("WhaleCard"));
  card->setStyleSheet(QStringLiteral("#WhaleCard { background: %1; border: 1px solid rgba(43,46,58,0.5); border-radius: 14px; }")
      .arg(cssColor(ZrColors::surfaceLow)));
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* dir = whaleLabel(glyph(item) + QLatin1Char(' ') + item.label, ZrText::sans({.color = argb(item.color), .size = 12, .weight = 600}));
  // The sign and label sit on a tint of their own colour at 0.2 opacity, which keeps the text
  // readable on the badge for whatever colour the item brings. The tags for the two ends below do
  // the same at 0.12.
  dir->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;").arg(whaleCss(item.color, 0.2)));
  top->addWidget(dir);
  auto* chain = whaleLabel(item.chain, ZrText::mono(12, {.color = argb(ZrColors::textSecondary)}));
  chain->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 1px 6px;")
      .arg(cssColor(ZrColors::surfaceHigh)));
  top->addWidget(chain);
  top->addStretch(1);
  top->addWidget(whaleLabel(item.time, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  v->addLayout(top);

  auto* mid = new QHBoxLayout;
  mid->setSpacing(10);
  mid->addWidget(new CoinIcon(item.symbol, 22), 0, Qt::AlignTop);
  auto* amounts = new QVBoxLayout;
  amounts->setSpacing(2);
  auto* amount = whaleLabel(item.amount, ZrText::display(18, {.color = Qt::white, .weight = 700}));
  amount->setObjectName(QStringLiteral("WhaleAmount"));
  amounts->addWidget(amount);
  amounts->addWidget(whaleLabel(item.value, ZrText::mono(12, {.color = argb(item.valueColor)})));
  mid->addLayout(amounts, 1);
  auto tag = [](const QString& text, QRgb colour) {
    auto* t = whaleLabel(text, ZrText::mono(12, {.color = argb(colour)}));
    t->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 2px 6px;").arg(whaleCss(colour, 0.12)));
    return t;
  };
  mid->addWidget(tag(item.from, item.fromTagColor));
  mid->addWidget(whaleLabel(QStringLiteral("→"), ZrText::sans({.color = argb(item.arrowColor), .size = 14})));
  mid->addWidget(tag(item.to, item.toTagColor));
  v->addLayout(mid);

  auto* foot = new QWidget;
  foot->setObjectName(QStringLiteral("TxBar"));
  foot->setStyleSheet(QStringLiteral("#TxBar { background: %1; border-radius: 8px; }")
      .arg(cssColor(ZrColors::surfaceLowest)));
  auto* fh = new QHBoxLayout(foot);
  fh->setContentsMargins(10, 6, 10, 6);
  auto* tx = whaleLabel(QStringLiteral("TxHash: ") + item.txHash, ZrText::mono(12, {.color = argb(ZrColors::textSecondary)}));
  // A transaction hash is long and has no place to break. With its width ignored, it gets the room
  // the link leaves and can't widen the card.
  tx->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  fh->addWidget(tx, 1);
  auto* link = flatButton(zr::tr(QStringLiteral("whale_detail_link")) + QStringLiteral(" ›"), QStringLiteral("DetailLink"));
  // Every card has one: the name says which movement it analyses.
  link->setAccessibleName(QStringLiteral("%1, %2 %3, %4, %5")
                              .arg(zr::tr(QStringLiteral("whale_detail_link")), item.label, item.amount, item.value, item.time));
  link->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
      .arg(cssColor(ZrColors::accentLight)));
  // The handler keeps its own copy. The item passed in belongs to a list local to
  // _whaleFeedSection, which no longer exists when the link is clicked.
  const WhaleFeedItem copy = item;
  connect(link, &QPushButton::clicked, this, [this, copy] { _openDetail(copy); });
  fh->addWidget(link);
  v->addWidget(foot);
  return card;
}

QWidget* HomeWhalePage::_whaleFeedSection() {
  auto* section = new QWidget;
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* title = new QHBoxLayout;
  title->setSpacing(8);
  title->addWidget(whaleLabel(QStringLiteral("≋"), ZrText::sans({.color = argb(ZrColors::primary), .size = 16})));
  title->addWidget(whaleLabel(zr::tr(QStringLiteral("whale_feed_title")), ZrText::sans({.color = Qt::white, .size = 16, .weight = 700})));
  title->addStretch(1);
  title->addWidget(new ZrGlowDot(argb(ZrColors::up), 6));
  title->addWidget(whaleLabel(zr::tr(QStringLiteral("whale_ws_connected")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  v->addLayout(title);
  // Which items show is decided by the board; the page draws the list it gets. The list is fetched
  // once, so the test for empty and the loop see the same items.
  const QList<WhaleFeedItem> visible = _board->visibleFeed();
  if (visible.isEmpty()) {
    auto* none = whaleLabel(zr::tr(QStringLiteral("whale_no_feed")), ZrText::sans({.color = argb(ZrColors::textSecondary)}));
    none->setObjectName(QStringLiteral("FeedEmpty"));
    none->setAlignment(Qt::AlignCenter);
    none->setMinimumHeight(80);
    v->addWidget(none);
  }
  for (const WhaleFeedItem& item : visible) v->addWidget(_feedCard(item));
  return section;
}

QWidget* HomeWhalePage::_alertThresholdButton() {
  // A threshold above 0 counts as set and is written into the text's {v} place; otherwise the
  // button invites the user to choose one.
  const QString text = _board->threshold > 0
                           ? zr::tr(QStringLiteral("whale_threshold_set")).replace(QStringLiteral("{v}"), whale::fmtUsd(_board->threshold))
                           : zr::tr(QStringLiteral("whale_threshold_cta"));
  // A painted bell (a colour emoji would not take the label's white), the
  // label and a green glowing dot.
  auto* b = flatButton(QString(), QStringLiteral("ThresholdButton"));
  // The button is made with an empty text, which flatButton also took as its accessible name, so
  // the caption is given to assistive tools here.
  b->setAccessibleName(text);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 20px; border: none; }")
      .arg(cssColor(ZrColors::accent)));
  auto* h = new QHBoxLayout(b);
  h->setContentsMargins(22, 10, 22, 10);
  h->setSpacing(8);
  h->addWidget(new ZrIcon(QStringLiteral("bell"), 15, Qt::white));
  auto* caption = whaleLabel(text, ZrText::sans({.color = Qt::white, .size = 13, .weight = 600}));
  caption->setObjectName(QStringLiteral("ThresholdLabel"));
  // The caption lies on top of the button. Without this it could take the mouse events meant for
  // the button below it.
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  h->addWidget(caption);
  h->addWidget(new ZrGlowDot(argb(ZrColors::up), 5));
  // A push button works out its size from its own text, which is empty here, and not from a layout
  // placed on it. The layout's hint, with the margins of 22 and 10, has to be set as the minimum
  // or the content would be squeezed.
  b->setMinimumSize(h->sizeHint());
  connect(b, &QPushButton::clicked, this, &HomeWhalePage::_pickThreshold);
  return b;
}

void HomeWhalePage::_pickThreshold() {
  auto* body = sheetBody(ZrColors::surface);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(20, 4, 20, 20);
  v->setSpacing(4);
  v->addWidget(whaleLabel(zr::tr(QStringLiteral("whale_threshold_title")), ZrText::sans({.color = Qt::white, .size = 16, .weight = 700})));
  // The labels pair with whale::thresholds() by index: five texts for five values in the same
  // order. Whoever changes one of the two lists must change the other.
  const QStringList labels{zr::tr(QStringLiteral("whale_filter_all")), QStringLiteral("≥ $1M"), QStringLiteral("≥ $10M"),
                           QStringLiteral("≥ $50M"), QStringLiteral("≥ $100M")};
  for (int i = 0; i < labels.size(); ++i) {
    const double value = whale::thresholds()[i];
    // Comparing doubles exactly works here because a threshold chosen in this sheet is one of
    // these same values, stored without any arithmetic.
    const bool on = value == _board->threshold;
    auto* option = flatButton(labels[i] + (on ? QStringLiteral("   ✓") : QString()), QStringLiteral("threshold:") + QString::number(i));
    option->setAccessibleName(labels[i]);
    option->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; background: transparent; border: none; padding: 10px 0; font-size: 14px; }")
                              .arg(on ? QStringLiteral("%1").arg(cssColor(ZrColors::up)) : QStringLiteral("%1")
                                  .arg(cssColor(ZrColors::text))));
    QPointer<HomeWhalePage> self(this);
    // The option, not the page, is the context of this connection, so it still works when the page
    // is gone: the guarded pointer then skips the update and the sheet is closed all the same. The
    // option is part of the sheet and not of the list, so the rebuild leaves it in place for the
    // close call.
    connect(option, &QPushButton::clicked, option, [self, option, value] {
      if (self) {
        self->_board->threshold = value;
        self->rebuild();
      }
      BottomSheet::close(option);
    });
    v->addWidget(option);
  }
  v->addStretch(1);
  BottomSheet::openSheet(this, body, {.heightFactor = 0.45});
}

// Reads the item while the sheet is being built and keeps no reference to it. An open sheet
// therefore goes on showing the same movement when the feed is rebuilt behind it.
void HomeWhalePage::_openDetail(const WhaleFeedItem& item) {
  auto* body = sheetBody(ZrColors::surface);
  body->setObjectName(QStringLiteral("WhaleDetail"));
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(20, 4, 20, 20);
  v->setSpacing(10);
  auto* title = new QHBoxLayout;
  title->addWidget(whaleLabel(glyph(item) + QLatin1Char(' ') + item.label, ZrText::sans({.color = argb(item.color), .size = 15, .weight = 700})));
  title->addStretch(1);
  title->addWidget(whaleLabel(item.time, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  v->addLayout(title);
  const QList<QPair<QString, QString>> rows{
      {zr::tr(QStringLiteral("whale_detail_amount")), item.amount},
      {zr::tr(QStringLiteral("whale_detail_value")), item.value},
      {zr::tr(QStringLiteral("whale_detail_chain")), QStringLiteral("Hyperliquid")},
      {zr::tr(QStringLiteral("whale_detail_from")), item.from},
      {zr::tr(QStringLiteral("whale_detail_to")), item.to},
      {QStringLiteral("TxHash"), item.txHash}};
  // The names' column: 64 wide, or as wide as the longest name (no name cut).
  const ZrTextStyle nameStyle = ZrText::sans({.color = argb(ZrColors::outline), .size = 12});
  // The 2 pixels are slack on top of the measured text. With names 40, 58 and 91 pixels wide the
  // column becomes 93; with none over 62 it stays at 64. The names are measured with the style
  // they are drawn in, since another font would give other widths.
  int nameWidth = 64;
  for (const auto& [name, value] : rows)
    nameWidth = std::max(nameWidth, QFontMetrics(nameStyle.font()).horizontalAdvance(name) + 2);
  for (const auto& [name, value] : rows) {
    auto* row = new QHBoxLayout;
    auto* l = whaleLabel(name, nameStyle);
    l->setFixedWidth(nameWidth);
    row->addWidget(l);
    row->addWidget(whaleLabel(value, ZrText::mono(13, {.color = argb(ZrColors::text)})), 1);
    v->addLayout(row);
  }
  auto* reading = whaleLabel(whale::interpretation(item), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
  reading->setObjectName(QStringLiteral("Interpretation"));
  // The interpretation is running text of varying length, so it wraps to the width of the sheet.
  reading->setWordWrap(true);
  v->addWidget(reading);
  v->addStretch(1);
  BottomSheet::openSheet(this, body, {.heightFactor = 0.5});
}

QWidget* HomeWhalePage::_subscribeContent() {
  auto* body = sheetBody(ZrColors::surfaceLow);
  body->setObjectName(QStringLiteral("SubscribeSheet"));
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(20, 4, 20, 20);
  v->setSpacing(10);
  auto* head = new QHBoxLayout;
  head->addWidget(whaleLabel(zr::tr(QStringLiteral("whale_notify")), ZrText::sans({.color = Qt::white, .size = 16, .weight = 700})));
  head->addStretch(1);
  auto* toggle = new QCheckBox;
  toggle->setObjectName(QStringLiteral("PushSwitch"));
  toggle->setAccessibleName(zr::tr(QStringLiteral("whale_notify")));
  toggle->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 40px; height: 22px; border-radius: 11px; background: %1; }"
                                       "QCheckBox::indicator:checked { background: %2; }")
                                       .arg(cssColor(ZrColors::surfaceHighest), cssColor(ZrColors::accentLight)));
  head->addWidget(toggle);
  v->addLayout(head);
  v->addWidget(whaleLabel(zr::tr(QStringLiteral("whale_notify_desc")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13})));
  v->addWidget(whaleLabel(zr::tr(QStringLiteral("whale_min_usd")), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12})));
  auto* boxes = new QHBoxLayout;
  boxes->setSpacing(10);
  // Kept in the order of pushMinimums(), because refresh pairs button i with value i.
  QList<QPushButton*> buttons;
  for (double value : whale::pushMinimums()) {
    auto* b = flatButton(QStringLiteral("≥ ") + whale::fmtUsd(value), QStringLiteral("min:") + QString::number(qint64(value)));
    b->setMinimumHeight(40);
    boxes->addWidget(b, 1);
    buttons << b;
    // The click just hands the value to the board. The button's look follows in refresh, when the
    // board reports sheetChanged.
    connect(b, &QPushButton::clicked, this, [this, value] { _board->setSheetMinimum(value); });
  }
  v->addLayout(boxes);
  v->addStretch(1);
  // Shows the sheet's copy; follows every change of it.
  auto refresh = [this, toggle, buttons] {
    // Without the blocker, setChecked would emit toggled, and the value just read from the board
    // would be sent back to it as if the user had moved the switch.
    const QSignalBlocker block(toggle);
    toggle->setChecked(_board->sheetEnabled);
    for (int i = 0; i < buttons.size(); ++i) {
      const bool on = whale::pushMinimums()[i] == _board->sheetMinimum;
      buttons[i]->setProperty("selected", on);
      buttons[i]->setStyleSheet(on ? QStringLiteral("QPushButton { color: white; background: rgba(46,92,255,0.18); border: 1.5px solid rgba(184,195,255,0.7); border-radius: 10px; }")
                                   : QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid rgba(43,46,58,0.6); border-radius: 10px; }")
                                       .arg(cssColor(ZrColors::textSecondary), cssColor(ZrColors::surfaceLowest)));
    }
  };
  refresh();
  // The sheet body is the context, so the connection ends with it. The switch and the buttons that
  // refresh points to are inside the body and are not touched after it is gone.
  connect(_board, &WhaleBoard::sheetChanged, body, refresh);
  connect(toggle, &QCheckBox::toggled, this, [this](bool on) { _board->setSheetEnabled(on); });
  return body;
}

void HomeWhalePage::_openSubscribeSheet() {
  // Push alerts need a login. Logged out, the user gets an error toast naming the feature, and the
  // board's sheet state is left alone.
  if (!_board->loggedIn()) {
    showToast(this, zr::tr(QStringLiteral("login_gate_title"))
                        .replace(QStringLiteral("{name}"), zr::tr(QStringLiteral("whale_notify"))),
              true);
    return;
  }
  // Must come before _subscribeContent(), whose first refresh already reads the board's sheet
  // fields.
  _board->openSheet();
  BottomSheet* sheet = BottomSheet::openSheet(this, _subscribeContent(), {.heightFactor = 0.42});
  QPointer<WhaleBoard> board(_board);
  // Bound to the destruction of the sheet, so the board hears of the end whichever way the sheet
  // goes. While the page itself is destroyed the board can go before the sheet does; the guarded
  // pointer makes the call do nothing then.
  if (sheet)
    connect(sheet, &QObject::destroyed, this, [board] {
      if (board) board->closeSheet();
    });
}

void registerWhalePage() {
  // The factory ignores the route's argument and makes a new page without a parent on each call,
  // so whoever opens the route has to take it over.
  Routes::registerScreen(QStringLiteral("HomeWhalePage"),
                         [](const QVariant&) -> QWidget* { return new HomeWhalePage; });
}

}  // namespace zr

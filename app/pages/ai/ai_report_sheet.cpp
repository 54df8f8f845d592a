/*
 * Loads an AI analysis for one instId and bar and shows it as a stack of cards in a bottom sheet.
 * The constructor builds the fixed header and scroll area once, then starts _load, which awaits
 * the reply, checks it and stores either a report or an error text. render turns that stored state
 * into widgets, discarding the previous header extras and body, so state has to be written before
 * it is called. _reportBody picks the cards that the report JSON has data for, and the small
 * static text helpers format the figures. Sharing packs the same stored state into a map for the
 * share view.
 */
#include "pages/ai/ai_report_sheet.h"

#include "core/tr.h"
#include "frame/routes.h"
#include "pages/ai/ai_glyph.h"
#include "services/account/auth_store.h"
#include "services/ai/ai_api.h"
#include "services/ai/ai_hooks.h"
#include "services/net/api.h"
#include "ui/ai_share_card.h"
#include "ui/bottom_sheet.h"
#include "ui/flow_layout.h"
#include "ui/navigator.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <QLabel>

namespace zr {

namespace {


QString rgba(QColor c, qreal alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(int(alpha * 255));
}

// A text member when present, whatever its kind.
std::optional<QString> reportText(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  // Null counts as absent, so callers can leave out the whole label; other values go on as text,
  // numbers and booleans included.
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  return jsonValueText(v);
}

// A translation key with its tone. The key is still untranslated: callers pass it through tr
// before showing it.
struct Look {
  QString key;
  QRgb color;
};

// The match is exact and case-sensitive. A missing value, a non-string or an unknown word such as
// "Bullish" falls through to neutral, so the trend card has a badge in every case.
Look direction(const QJsonValue& v) {
  const QString d = v.isString() ? v.toString() : QString();
  if (d == QLatin1String("bullish")) return {QStringLiteral("ai_dir_bullish"), ZrColors::up};
  if (d == QLatin1String("bearish")) return {QStringLiteral("ai_dir_bearish"), ZrColors::down};
  return {QStringLiteral("ai_dir_neutral"), ZrColors::warning};
}

// Works like direction: whatever is not exactly "buy" or "sell", a missing value included, is
// shown as hold.
Look action(const QJsonValue& v) {
  const QString a = v.isString() ? v.toString() : QString();
  if (a == QLatin1String("buy")) return {QStringLiteral("ai_act_buy"), ZrColors::up};
  if (a == QLatin1String("sell")) return {QStringLiteral("ai_act_sell"), ZrColors::down};
  return {QStringLiteral("ai_act_hold"), ZrColors::warning};
}

// Wrapping matters because the sheet's horizontal scroll bar is switched off: a long text has to
// grow downwards to stay readable.
ZrLabel* textLabel(const QString& text, const ZrTextStyle& style, QWidget* parent) {
  auto* l = new ZrLabel(text, style, parent);
  l->setWordWrap(true);
  return l;
}

// One colour gives all three tones: a faint fill at 0.14 alpha, a border at 0.35 and the text at
// full strength. Callers that need to find a particular badge replace the object name afterwards.
QLabel* toneBadge(const QString& text, QRgb rgb, QWidget* parent) {
  const QColor c = QColor::fromRgba(rgb);
  auto* l = new ZrLabel(text, ZrText::mono(12, {.color = c, .weight = 700}), parent);
  l->setObjectName(QStringLiteral("aiBadge"));
  l->setStyleSheet(QStringLiteral("QLabel{background:%1;border:1px solid %2;border-radius:4px;"
                                  "padding:2px 7px;color:%3;}")
                       .arg(rgba(c, 0.14), rgba(c, 0.35), c.name()));
  // Keeps the badge at the size of its text; otherwise a row or grid could stretch the coloured
  // box.
  l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return l;
}

// The titled frame shared by the report sections. The constructor adds the title as the first row,
// and the card builders append their content below it through the public layout.
class Card : public QWidget {
 public:
  Card(const QString& title, const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* t = new ZrLabel(title, ZrText::mono(12, {.color = QColor::fromRgba(ZrColors::accentLight),
                                                   .letterSpacing = 1, .weight = 700}), this);
    t->setObjectName(QStringLiteral("cardTitle"));
    layout->addWidget(t);
  }
  // Hides QWidget::layout(), so card->layout is this typed pointer and needs no cast or call. The
  // widget owns the layout.
  QVBoxLayout* layout;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = QColor::fromRgba(ZrColors::outlineVariant);
    border.setAlphaF(0.5);
    p.setPen(border);
    p.setBrush(QColor::fromRgba(ZrColors::surfaceLow));
    // The half-pixel inset puts the centre of the one-pixel border on pixel centres, so the line
    // stays crisp and inside the widget on all four sides.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
};

// A thin track with a coloured part whose width is the widget's width times the fraction: at 200
// pixels, 0.72 fills 144. The fraction is clamped to 0..1 on construction, so the fill can't run
// past the track.
class ConfidenceBar : public QWidget {
 public:
  ConfidenceBar(double fraction, QColor color, QWidget* parent)
      : QWidget(parent), _f(std::clamp(fraction, 0.0, 1.0)), _c(color) {
    setObjectName(QStringLiteral("confidenceBar"));
    setFixedHeight(4);
  }
  double fraction() const { return _f; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ZrColors::surfaceHigh));
    p.drawRoundedRect(rect(), 2, 2);
    p.setBrush(_c);
    p.drawRoundedRect(QRectF(0, 0, width() * _f, height()), 2, 2);
  }

 private:
  double _f;
  QColor _c;
};

// A plain rounded background for child widgets, used for the price banner and the stop-loss and
// take-profit tiles. It has no border and no layout of its own; the caller installs one.
class Shaded : public QWidget {
 public:
  Shaded(QColor fill, int radius, QWidget* parent) : QWidget(parent), _fill(fill), _r(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_fill);
    p.drawRoundedRect(rect(), _r, _r);
  }

 private:
  QColor _fill;
  int _r;
};

}  // namespace

// Only the contents of _headerExtras and _bodyLayout change later; everything else built here
// stays for the life of the sheet. Both must exist before render is called, because it empties and
// refills them.
_AiKlineSheet::_AiKlineSheet(QString instId, QString bar, QWidget* parent)
    : QWidget(parent), _instId(std::move(instId)), _bar(std::move(bar)) {
  setObjectName(QStringLiteral("AiKlineReportSheet"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* header = new QWidget(this);
  auto* h = new QHBoxLayout(header);
  h->setContentsMargins(18, 8, 12, 10);
  h->setSpacing(8);
  h->addWidget(new AiGlyph(QStringLiteral("robot"), 20, QColor::fromRgba(ZrColors::accentLight), header));
  auto* title = new ZrLabel(this->title(), ZrText::sans({.size = 15, .weight = 600}), header);
  title->setObjectName(QStringLiteral("sheetTitle"));
  h->addWidget(title, 1);
  // A separate container lets render delete all its children without touching the title or the
  // close button beside it.
  _headerExtras = new QWidget(header);
  auto* eh = new QHBoxLayout(_headerExtras);
  eh->setContentsMargins(0, 0, 0, 0);
  eh->setSpacing(6);
  h->addWidget(_headerExtras);
  auto* close = new QToolButton(header);
  close->setObjectName(QStringLiteral("sheetClose"));
  close->setAccessibleName(zr::tr(QStringLiteral("call_diag_close")));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  QPixmap x(18, 18);
  // A new pixmap has undefined content, so it is cleared before the glyph is drawn on it.
  x.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixmap is copied into the icon; a pixmap should
    // not be copied while it is being painted on.
    QPainter p(&x);
    AiGlyph::paint(p, QStringLiteral("close"), QRectF(0, 0, 18, 18), QColor::fromRgba(ZrColors::textSecondary));
  }
  close->setIcon(QIcon(x));
  connect(close, &QToolButton::clicked, this, [this] { BottomSheet::close(this); });
  h->addWidget(close);
  v->addWidget(header);
  auto* line = new QWidget(this);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:rgba(43,46,58,160);"));
  v->addWidget(line);

  auto* scroll = new QScrollArea(this);
  scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: the controls inside take focus
  // The body follows the width of the viewport, which is what makes the wrapped labels and badges
  // reflow when the sheet is resized.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  // Created without a parent because setWidget below hands it to the scroll area, which then owns
  // it.
  _body = new QWidget;
  _body->setObjectName(QStringLiteral("reportBody"));
  _body->setAutoFillBackground(false);
  _bodyLayout = new QVBoxLayout(_body);
  _bodyLayout->setContentsMargins(16, 14, 16, 20);
  _bodyLayout->setSpacing(12);
  scroll->setWidget(_body);
  // With the body and the viewport both left unfilled, the background drawn by paintEvent shows
  // through between the cards.
  scroll->viewport()->setAutoFillBackground(false);
  v->addWidget(scroll, 1);

  render();
  // The coroutine runs at once up to its first suspension, so the loading view is set up before
  // the constructor returns. Dropping the task object does not cancel the load.
  auto loading = _load();  // started, not awaited
}

// Completes when the sheet is closed, and ignores the value it was closed with. The strings are
// taken by value, so they belong to the coroutine and can be moved into the sheet.
QCoro::Task<void> _AiKlineSheet::showAiKlineReport(QWidget* context, QString instId, QString bar) {
  auto* sheet = new _AiKlineSheet(std::move(instId), std::move(bar));
  BottomSheetOptions options;
  options.heightFactor = 0.85;
  const QVariant closed = co_await BottomSheet::showSheet(context, sheet, options);
  Q_UNUSED(closed);
}

QString _AiKlineSheet::title() const {
  // The part before the first dash: "BTC-USDT-SWAP" gives "BTC". An id without a dash is used
  // whole.
  const QString coin = _instId.section(QLatin1Char('-'), 0, 0);
  return coin + QStringLiteral("/USDT ") + zr::tr(QStringLiteral("ai_report_title")) +
         QStringLiteral(" · ") + _bar;
}

// Runs for the first load and for each retry. It resets the state and shows the loading view, then
// awaits the reply. A run that reaches its end leaves exactly one of _report and _error set, which
// render relies on.
QCoro::Task<void> _AiKlineSheet::_load() {
  // The user can close the sheet while the request is pending, which may destroy this object. The
  // guarded pointer becomes null then, and no member may be touched after the await until it has
  // been checked.
  QPointer self = this;
  _loading = true;
  _error.reset();
  _report.reset();
  render();
  const QString token = AuthStore::instance().token().value_or(QString());
  // Local copies live in the coroutine frame, so the request does not depend on the sheet's
  // members while it is suspended.
  const QString instId = _instId;
  const QString bar = _bar;
  // Failures are collected in a local first, because the handlers run before it is known whether
  // the sheet still exists.
  std::optional<QString> error;
  QJsonObject reply;
  try {
    reply = co_await AiApi::klineAnalysis(token, instId, bar);
  } catch (const ApiException& e) {
    // An API error brings its own message for the user; any other exception gets the general
    // "unavailable" text.
    error = e.message;
  } catch (...) {
    error = zr::tr(QStringLiteral("ai_unavailable"));
  }
  if (!self) co_return;  // closed meanwhile: the result is dropped
  if (!error) {
    const QJsonValue report = reply.value(QStringLiteral("report"));
    // Both conditions are strict: ok must be the JSON value true, not 1 or "true", and report must
    // be an object.
    if (reply.value(QStringLiteral("ok")) == QJsonValue(true) && report.isObject()) {
      // Optional figures; a present value of another kind fails the load.
      auto number = [&](const char* key, bool& bad) -> std::optional<double> {
        const QJsonValue v = reply.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        if (!v.isDouble() || !std::isfinite(v.toDouble())) {
          bad = true;
          return std::nullopt;
        }
        return v.toDouble();
      };
      // One flag serves all three figures: number only ever sets it, so a single bad figure is
      // still remembered after the later calls.
      bool bad = false;
      const std::optional<double> price = number("price", bad);
      const std::optional<double> change = number("change_pct", bad);
      const std::optional<double> at = number("price_at", bad);
      if (bad) {
        error = zr::tr(QStringLiteral("ai_unavailable"));
      } else {
        // Members are written only after every figure has passed, so a report is never stored
        // beside figures left from an earlier reply.
        _report = report.toObject();
        _cached = reply.value(QStringLiteral("cached")) == QJsonValue(true);
        _price = price;
        _change = change;
        // Whole milliseconds are kept and a fraction is cut off: 1500.9 becomes 1500.
        _priceAt = at ? std::optional<qint64>(qint64(std::trunc(*at))) : std::nullopt;
      }
    } else if (reply.value(QStringLiteral("error")) == QJsonValue(QStringLiteral("insufficient_data"))) {
      // Too little data is the one refusal with a text of its own; other replies without a usable
      // report share the general one.
      error = zr::tr(QStringLiteral("ai_insufficient"));
    } else {
      error = zr::tr(QStringLiteral("ai_unavailable"));
    }
  }
  // Empty after a success, which is what sends render on to the report.
  _error = error;
  _loading = false;
  render();
}

// Figures that are missing leave their key out altogether, so an unknown price is not passed on as
// 0.
QVariantMap _AiKlineSheet::shareData() const {
  QVariantMap m;
  m.insert(QStringLiteral("inst_id"), _instId);
  m.insert(QStringLiteral("bar"), _bar);
  if (_price) m.insert(QStringLiteral("price"), *_price);
  if (_change) m.insert(QStringLiteral("change_pct"), *_change);
  if (_priceAt) m.insert(QStringLiteral("price_at"), *_priceAt);
  m.insert(QStringLiteral("cached"), _cached);
  if (_report) m.insert(QStringLiteral("report"), _report->toVariantMap());
  return m;
}

void _AiKlineSheet::share() {
  if (!_report) return;
  const QVariantMap data = shareData();
  // A true return means the share view has been handled. Otherwise the same map goes to the
  // "AiShareSheet" route, and without a navigator nothing opens.
  if (showAiShareSheet(this, data)) return;
  if (Navigator* nav = Navigator::instance())
    auto opening = nav->push(Routes::build(QStringLiteral("AiShareSheet"), data));
}

// Rebuilds the changing parts from the stored state, testing loading first, then the error, then
// falling through to the report. That last step reads _report without a check, so once a load is
// over one of _error and _report has to be set.
void _AiKlineSheet::render() {
  // Header extras: cached badge and share button, with a loaded report only.
  qDeleteAll(_headerExtras->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  if (_report && !_loading) {
    // The badge is added before the share button, so it stands to its left.
    if (_cached) {
      QLabel* b = toneBadge(zr::tr(QStringLiteral("ai_cached_badge")), ZrColors::textSecondary, _headerExtras);
      b->setObjectName(QStringLiteral("cachedBadge"));
      _headerExtras->layout()->addWidget(b);
    }
    auto* shareButton = new QToolButton(_headerExtras);
    shareButton->setObjectName(QStringLiteral("shareButton"));
    shareButton->setToolTip(zr::tr(QStringLiteral("ai_share_title")));
    shareButton->setAccessibleName(zr::tr(QStringLiteral("ai_share_title")));
    shareButton->setAutoRaise(true);
    shareButton->setCursor(Qt::PointingHandCursor);
    QPixmap s(18, 18);
    s.fill(Qt::transparent);
    {
      QPainter p(&s);
      AiGlyph::paint(p, QStringLiteral("share"), QRectF(0, 0, 18, 18), QColor::fromRgba(ZrColors::text));
    }
    shareButton->setIcon(QIcon(s));
    connect(shareButton, &QToolButton::clicked, this, [this] { share(); });
    _headerExtras->layout()->addWidget(shareButton);
  }

  QLayoutItem* item;
  while ((item = _bodyLayout->takeAt(0))) {
    // Deletion is deferred because a click on the retry button leads here through _load: the
    // button is still sending its signal and must outlive the call. Spacing and stretch items have
    // no widget, so only the item itself is freed.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (_loading) {
    _bodyLayout->addSpacing(40);
    auto* l = new ZrLabel(zr::tr(QStringLiteral("ai_analyzing")),
                          ZrText::mono(13, {.color = QColor::fromRgba(ZrColors::textSecondary)}), _body);
    l->setObjectName(QStringLiteral("analyzing"));
    l->setAlignment(Qt::AlignCenter);
    _bodyLayout->addWidget(l);
    // The stretch takes up the spare height and keeps the message near the top; the error and
    // report views end the same way.
    _bodyLayout->addStretch(1);
    return;
  }
  if (_error) {
    _bodyLayout->addSpacing(30);
    auto* l = textLabel(*_error, ZrText::sans({.color = QColor::fromRgba(ZrColors::down), .size = 13}), _body);
    l->setObjectName(QStringLiteral("errorText"));
    l->setAlignment(Qt::AlignCenter);
    _bodyLayout->addWidget(l);
    auto* retry = new QPushButton(zr::tr(QStringLiteral("ai_retry")), _body);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setAccessibleName(retry->text());
    retry->setFlat(true);
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:8px;}")
        .arg(cssColor(ZrColors::accentLight)));
    // Starts a fresh load that is not awaited. Its first render removes this button, so it can't
    // be clicked again while the request runs.
    connect(retry, &QPushButton::clicked, this, [this] { auto loading = _load(); });
    _bodyLayout->addWidget(retry, 0, Qt::AlignHCenter);
    _bodyLayout->addStretch(1);
    return;
  }
  _bodyLayout->addWidget(_reportBody());
  _bodyLayout->addStretch(1);
}

// Stacks the sections in a fixed order and skips each one whose JSON value is missing or of the
// wrong kind, so a partial report still shows what it has. The disclaimer is added in every case.
QWidget* _AiKlineSheet::_reportBody() {
  // The banner and cards are created as children of _body, but adding them to this widget's layout
  // makes them its children. render can therefore drop the whole report by deleting this one
  // widget.
  auto* w = new QWidget(_body);
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  const QJsonObject& r = *_report;
  if (_price) v->addWidget(_priceBanner());
  if (r.value(QStringLiteral("trend")).isObject())
    v->addWidget(_trendCard(r.value(QStringLiteral("trend")).toObject()));
  const QJsonValue patterns = r.value(QStringLiteral("patterns"));
  // An empty list is left out as well, since it would give a card with nothing but a title.
  if (patterns.isArray() && !patterns.toArray().isEmpty()) v->addWidget(_patternsCard(patterns.toArray()));
  if (r.value(QStringLiteral("key_levels")).isObject())
    v->addWidget(_levelsCard(r.value(QStringLiteral("key_levels")).toObject()));
  if (r.value(QStringLiteral("volume")).isObject())
    v->addWidget(_volumeCard(r.value(QStringLiteral("volume")).toObject()));
  if (r.value(QStringLiteral("signal")).isObject())
    v->addWidget(_signalCard(r.value(QStringLiteral("signal")).toObject()));
  auto* d = new ZrLabel(zr::tr(QStringLiteral("ai_disclaimer")),
                        ZrText::mono(11, {.color = QColor::fromRgba(ZrColors::textSecondary)}), w);
  d->setObjectName(QStringLiteral("disclaimer"));
  d->setAlignment(Qt::AlignCenter);
  d->setWordWrap(true);
  v->addWidget(d);
  return w;
}

// Missing and null show as "--". A value that is not a number, such as a price range given as
// text, is shown as it came.
QString _AiKlineSheet::_num(const QJsonValue& v) {
  if (!v.isDouble()) return (v.isUndefined() || v.isNull()) ? QStringLiteral("--") : jsonValueText(v);
  return aiReportNumber(v.toDouble());
}

// From 1000 up a price has one decimal and grouped thousands; below that it has four decimals and
// no grouping, so 0.5 reads "$0.5000".
QString _AiKlineSheet::_priceText(double price) {
  if (price >= 1000) {
    QString s = QString::number(price, 'f', 1);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    // Works leftwards from the decimal point, so an inserted comma doesn't shift the places still
    // to come. For 1234567.8 the point is at 7: commas go in at 4 and then 1, giving
    // "1,234,567.8". Stopping above 0 avoids a leading comma, as in "123,456.0".
    for (qsizetype i = dot - 3; i > 0; i -= 3) s.insert(i, QLatin1Char(','));
    return QStringLiteral("$") + s;
  }
  return QStringLiteral("$") + QString::number(price, 'f', 4);
}

// Only the plus sign is added by hand, zero included, since a negative number brings its own
// minus: 1.5 gives "+1.50%" and -0.75 gives "-0.75%".
QString _AiKlineSheet::_changeText(std::optional<double> change) {
  if (!change) return QStringLiteral("-");
  return (*change >= 0 ? QStringLiteral("+") : QString()) + QString::number(*change, 'f', 2) +
         QStringLiteral("%");
}

QString _AiKlineSheet::_timeText(std::optional<qint64> ms) {
  if (!ms) return QStringLiteral("- (UTC+8)");
  // A fixed offset of eight hours, so the text matches its "(UTC+8)" label whatever the zone of
  // the device. A time of 0 reads "08:00 (UTC+8)".
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone(8 * 3600));
  return t.toString(QStringLiteral("HH:mm")) + QStringLiteral(" (UTC+8)");
}

// Fills the placeholders p, chg and t of the translated sentence one after the other. A missing
// value becomes a dash, so no raw placeholder is left for it.
QString _AiKlineSheet::_bannerText(std::optional<double> price, std::optional<double> change,
                                   std::optional<qint64> ms) {
  QString s = zr::tr(QStringLiteral("ai_live_price"));
  s = fillNamed(s, {{"p", price ? _priceText(*price) : QStringLiteral("-")}});
  s = fillNamed(s, {{"chg", _changeText(change)}});
  return fillNamed(s, {{"t", _timeText(ms)}});
}

// Built only when there is a price; the change and the time may still be missing and then show as
// dashes.
QWidget* _AiKlineSheet::_priceBanner() {
  QColor fill = QColor::fromRgba(ZrColors::surfaceHigh);
  fill.setAlphaF(0.5);
  auto* w = new Shaded(fill, 8, _body);
  w->setObjectName(QStringLiteral("priceBanner"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(12, 9, 12, 9);
  h->setSpacing(8);
  h->addWidget(new AiGlyph(QStringLiteral("bolt"), 14, QColor::fromRgba(ZrColors::accentLight), w));
  auto* t = new ZrLabel(_bannerText(_price, _change, _priceAt),
                        ZrText::sans({.color = QColor::fromRgba(ZrColors::textSecondary), .size = 11}), w);
  t->setObjectName(QStringLiteral("bannerText"));
  h->addWidget(t, 1);
  return w;
}

QWidget* _AiKlineSheet::_trendCard(const QJsonObject& trend) {
  auto* card = new Card(zr::tr(QStringLiteral("ai_sec_trend")), QStringLiteral("trendCard"), _body);
  const Look look = direction(trend.value(QStringLiteral("direction")));
  auto* row = new QHBoxLayout;
  row->addWidget(toneBadge(zr::tr(look.key), look.color, card));
  row->addStretch(1);
  const QJsonValue conf = trend.value(QStringLiteral("confidence"));
  // Confidence is read on a scale of 0 to 100. For 72.9 the label says 72, cut rather than
  // rounded, while the bar fills to 0.729. Without a number the badge row stands alone, with no
  // label or bar.
  if (conf.isDouble()) {
    const double c = conf.toDouble();
    auto* cl = new ZrLabel(fillNamed(zr::tr(QStringLiteral("ai_confidence")), {{"v", QString::number(qint64(std::trunc(c)))}}),
                           ZrText::mono(12, {.color = QColor::fromRgba(ZrColors::textSecondary)}), card);
    cl->setObjectName(QStringLiteral("confidence"));
    row->addWidget(cl);
    // The row goes in before the bar to keep the bar underneath it, which is why each branch adds
    // the row itself.
    card->layout->addLayout(row);
    card->layout->addWidget(new ConfidenceBar(std::clamp(c, 0.0, 100.0) / 100.0,
                                              QColor::fromRgba(look.color), card));
  } else {
    card->layout->addLayout(row);
  }
  if (auto t = reportText(trend, QStringLiteral("ma_status")))
    card->layout->addWidget(textLabel(*t, ZrText::sans({.color = QColor::fromRgba(ZrColors::text), .size = 13}), card));
  if (auto t = reportText(trend, QStringLiteral("reason")))
    card->layout->addWidget(
        textLabel(*t, ZrText::sans({.color = QColor::fromRgba(ZrColors::textSecondary), .height = 1.5, .size = 12}), card));
  return card;
}

QWidget* _AiKlineSheet::_patternsCard(const QJsonArray& patterns) {
  auto* card = new Card(zr::tr(QStringLiteral("ai_sec_patterns")), QStringLiteral("patternsCard"), _body);
  for (const QJsonValue& item : patterns) {
    // Entries that are not objects are skipped, and the rest of the list is still shown.
    if (!item.isObject()) continue;
    const QJsonObject p = item.toObject();
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // A missing name, type or validity becomes an empty text, so the row keeps its shape.
    row->addWidget(toneBadge(reportText(p, QStringLiteral("name")).value_or(QString()), ZrColors::accentLight, card));
    row->addWidget(new ZrLabel(reportText(p, QStringLiteral("type")).value_or(QString()) +
                                   QStringLiteral(" · ") +
                                   reportText(p, QStringLiteral("validity")).value_or(QString()),
                               ZrText::mono(12, {.color = QColor::fromRgba(ZrColors::textSecondary)}), card),
                   1);
    card->layout->addLayout(row);
    if (auto d = reportText(p, QStringLiteral("description")))
      card->layout->addWidget(
          textLabel(*d, ZrText::sans({.color = QColor::fromRgba(ZrColors::textSecondary), .height = 1.5, .size = 12}), card));
  }
  return card;
}

QWidget* _AiKlineSheet::_levelsCard(const QJsonObject& levels) {
  auto* card = new Card(zr::tr(QStringLiteral("ai_sec_levels")), QStringLiteral("levelsCard"), _body);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(6);
  // Adds one column: the heading in grid row 0 and its badges in row 1. If the list is missing or
  // not an array, the heading stays above an empty box.
  auto column = [&](int col, const QString& key, const QString& labelKey, QRgb color) {
    grid->addWidget(new ZrLabel(zr::tr(labelKey),
                                ZrText::mono(12, {.color = QColor::fromRgba(color), .weight = 600}), card),
                    0, col);
    // The badges wrap onto further lines within their half of the card.
    auto* box = new QWidget(card);
    // Gives "supportsBadges" and "resistancesBadges".
    box->setObjectName(key + QStringLiteral("Badges"));
    auto* wrap = new FlowLayout(box, 6, 6);
    const QJsonValue list = levels.value(key);
    if (list.isArray())
      for (const QJsonValue& v : list.toArray()) wrap->addWidget(toneBadge(_num(v), color, box));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells the layout that the height of the box depends on its width: the narrower the column,
    // the more lines the badges need.
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    grid->addWidget(box, 1, col, Qt::AlignTop);
  };
  column(0, QStringLiteral("supports"), QStringLiteral("ai_support"), ZrColors::up);
  column(1, QStringLiteral("resistances"), QStringLiteral("ai_resistance"), ZrColors::down);
  // Equal stretch splits the width evenly, however many badges either side has.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  card->layout->addLayout(grid);
  if (auto t = reportText(levels, QStringLiteral("breakout")))
    card->layout->addWidget(textLabel(*t, ZrText::sans({.color = QColor::fromRgba(ZrColors::text), .size = 13}), card));
  if (auto t = reportText(levels, QStringLiteral("description")))
    card->layout->addWidget(
        textLabel(*t, ZrText::sans({.color = QColor::fromRgba(ZrColors::textSecondary), .height = 1.5, .size = 12}), card));
  return card;
}

QWidget* _AiKlineSheet::_volumeCard(const QJsonObject& volume) {
  auto* card = new Card(zr::tr(QStringLiteral("ai_sec_volume")), QStringLiteral("volumeCard"), _body);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  if (auto s = reportText(volume, QStringLiteral("state")))
    row->addWidget(new ZrLabel(*s, ZrText::sans({.color = QColor::fromRgba(ZrColors::text), .size = 12}), card));
  const std::optional<QString> div = reportText(volume, QStringLiteral("divergence"));
  // The report may state that there is no divergence with the word "无" (none), so that word and an
  // empty text are treated like a missing value and give no badge.
  if (div && !div->isEmpty() && *div != QStringLiteral("无")) {
    QLabel* b = toneBadge(*div, ZrColors::warning, card);
    b->setObjectName(QStringLiteral("divergenceBadge"));
    row->addWidget(b);
  }
  row->addStretch(1);
  card->layout->addLayout(row);
  if (auto d = reportText(volume, QStringLiteral("description")))
    card->layout->addWidget(
        textLabel(*d, ZrText::sans({.color = QColor::fromRgba(ZrColors::textSecondary), .height = 1.5, .size = 12}), card));
  return card;
}

// Shows the action badge, then the price tiles, the summary and the risks, leaving out each part
// that the report doesn't have.
QWidget* _AiKlineSheet::_signalCard(const QJsonObject& signal) {
  auto* card = new Card(zr::tr(QStringLiteral("ai_sec_signal")), QStringLiteral("signalCard"), _body);
  const Look look = action(signal.value(QStringLiteral("action")));
  auto* row = new QHBoxLayout;
  row->addWidget(toneBadge(zr::tr(look.key), look.color, card));
  row->addStretch(1);
  card->layout->addLayout(row);
  const QJsonValue sl = signal.value(QStringLiteral("stop_loss"));
  const QJsonValue tp = signal.value(QStringLiteral("take_profit"));
  // Only missing and null count as absent, so a stop loss of 0 still gets its tile.
  const bool hasSl = !sl.isUndefined() && !sl.isNull();
  const bool hasTp = !tp.isUndefined() && !tp.isNull();
  if (hasSl || hasTp) {
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    auto tile = [&](const QString& labelKey, const QJsonValue& v, QRgb color, const QString& name) {
      auto* t = new Shaded(QColor::fromRgba(ZrColors::surfaceHigh), 8, card);
      t->setObjectName(name);
      auto* tv = new QVBoxLayout(t);
      tv->setContentsMargins(10, 8, 10, 8);
      tv->setSpacing(3);
      tv->addWidget(new ZrLabel(zr::tr(labelKey), ZrText::mono(11, {.color = QColor::fromRgba(ZrColors::textSecondary)}), t));
      auto* value = new ZrLabel(_num(v), ZrText::mono(14, {.color = QColor::fromRgba(color), .weight = 600}), t);
      value->setObjectName(QStringLiteral("tileValue"));
      // A label normally asks for at least the width of its text. This lower minimum lets two
      // tiles with long values shrink to fit a narrow sheet.
      value->setMinimumWidth(10);
      tv->addWidget(value);
      // Tiles share the row equally, and a single one takes the full width.
      tiles->addWidget(t, 1);
    };
    if (hasSl) tile(QStringLiteral("ai_stop_loss"), sl, ZrColors::down, QStringLiteral("stopLossTile"));
    if (hasTp) tile(QStringLiteral("ai_take_profit"), tp, ZrColors::up, QStringLiteral("takeProfitTile"));
    card->layout->addLayout(tiles);
  }
  if (auto s = reportText(signal, QStringLiteral("summary")))
    card->layout->addWidget(
        textLabel(*s, ZrText::sans({.color = QColor::fromRgba(ZrColors::textSecondary), .height = 1.5, .size = 12}), card));
  const QJsonValue risks = signal.value(QStringLiteral("risks"));
  if (risks.isArray()) {
    QColor faded = QColor::fromRgba(ZrColors::textSecondary);
    faded.setAlphaF(0.8);
    // Each entry gets its own bulleted line, whatever its JSON kind; an empty list adds nothing.
    for (const QJsonValue& risk : risks.toArray())
      card->layout->addWidget(
          textLabel(QStringLiteral("· ") + jsonValueText(risk), ZrText::sans({.color = faded, .size = 12}), card));
  }
  return card;
}

// Paints the sheet's own background, since a plain QWidget subclass draws none by itself.
void _AiKlineSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(ZrColors::background));
}

}  // namespace zr

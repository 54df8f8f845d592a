/*
 * Turns an AI report held as a QVariantMap into a fixed-size poster, in a tall story form or a
 * square one. The AiShareCardData accessors read the loosely typed report and replace missing
 * parts with defaults, rows() turns them into label and value pairs, and layoutAndPaint() places
 * everything. That one function both measures and draws: with a null painter it only computes
 * positions, which is how verdictBox() and qrBox() work without a paint. Because both passes share
 * the arithmetic, any change to a size must stay outside the painter checks. The helpers lineAt()
 * and wrapAt() follow the same rule and return heights with or without a painter.
 */
#include "ui/ai_share_card.h"

#include "core/format.h"
#include "core/json_number.h"
#include "core/tr.h"
#include "ui/qr_image.h"
#include "ui/text_styles.h"
#include "ui/zr_icon.h"

#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimeZone>

#include <cmath>
#include <QTextLine>

namespace zr {

QString aiShareSizeName(AiShareSize size) {
  return size == AiShareSize::story ? QStringLiteral("story") : QStringLiteral("square");
}

QSize aiShareLogicalSize(AiShareSize size) {
  return size == AiShareSize::story ? QSize(360, 640) : QSize(360, 360);
}

// ---- data ----

namespace {
// Anything that is not a map becomes an empty one, so lookups can be chained on a report that
// lacks the section or holds another type there.
QVariantMap mapOf(const QVariant& v) {
  return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}
// The fallback replaces only a missing or null value. An empty string in the report is kept as it
// is.
QString variantText(const QVariant& v, const QString& fallback) {
  return AiShareCardData::valueText(v).value_or(fallback);
}
}  // namespace

// The common text form of a report value. Null and invalid give nullopt, which lets callers tell
// "not there" from an empty string; lists and maps come out as compact JSON.
std::optional<QString> AiShareCardData::valueText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  switch (value.typeId()) {
    case QMetaType::QString:
      return value.toString();
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
      // 19.0 gives "19", while 19.5 goes to plainNumber(). The 1e15 bound keeps the cast to qint64
      // in range and exact, and the finite test keeps infinities and NaN away from it.
      const double d = value.toDouble();
      // JSON as Qt reads it cannot tell 19.0 from 19: whole values show
      // their digits.
      if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e15)
        return QString::number(qint64(d));
      return plainNumber(d);
    }
    case QMetaType::QVariantList:
      return QString::fromUtf8(
          QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantMap:
      return QString::fromUtf8(
          QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    default:
      return value.toString();
  }
}

// Decimals shrink as the price grows: 68500.4 is shown with none, 12.345 with two and 0.5 as
// "0.5000". The thousands are grouped afterwards.
QString AiShareCardData::_price(double x) {
  const int decimals = x >= 1000 ? 0 : (x >= 1 ? 2 : 4);
  return groupThousands(QString::number(x, 'f', decimals));
}

// Takes at most two entries. Numbers are formatted as prices and other values as text; entries
// without text are skipped and do not count, so ["", 12, 11, 10] gives "12.00" and "11.00".
QStringList AiShareCardData::_numList(const QVariant& value) {
  if (value.typeId() != QMetaType::QVariantList) return {};
  QStringList out;
  for (const QVariant& item : value.toList()) {
    const QString text = holdsNumber(item) ? _price(item.toDouble()) : valueText(item).value_or(QString());
    if (text.isEmpty()) continue;
    out << text;
    if (out.size() == 2) break;
  }
  return out;
}

// The part before the first dash: "BTC-USDT-SWAP" gives "BTC". An id without a dash is returned
// whole.
QString AiShareCardData::coin() const {
  const qsizetype dash = instId.indexOf(QLatin1Char('-'));
  return dash < 0 ? instId : instId.left(dash);
}
QVariantMap AiShareCardData::trendMap() const { return mapOf(report.value(QStringLiteral("trend"))); }
QVariantMap AiShareCardData::signalMap() const { return mapOf(report.value(QStringLiteral("signal"))); }
QVariantMap AiShareCardData::levelsMap() const {
  return mapOf(report.value(QStringLiteral("key_levels")));
}
// The raw report word, not a label. aiDirLabel(), aiDirColor() and trendIcon() each compare it
// exactly and treat an unknown word as neutral.
QString AiShareCardData::direction() const {
  return variantText(trendMap().value(QStringLiteral("direction")), QStringLiteral("neutral"));
}
int AiShareCardData::confidence() const {
  const QVariant v = trendMap().value(QStringLiteral("confidence"));
  if (!holdsNumber(v)) return 0;
  const double d = v.toDouble();
  if (!std::isfinite(d)) return 0;
  // Truncated, not rounded: 72.9 gives 72. Clamping to a billion either way first keeps the cast
  // to int defined for huge values.
  return int(std::trunc(std::clamp(d, -1e9, 1e9)));
}
QString AiShareCardData::action() const {
  return variantText(signalMap().value(QStringLiteral("action")), QStringLiteral("hold"));
}
QString AiShareCardData::summary() const { return variantText(signalMap().value(QStringLiteral("summary")), {}); }
// At most 2, 4 or 6 decimals by magnitude, with trailing zeros removed but at least two decimals
// kept. 68500.5 passes through "68500.50" and "68500.5" and ends as "68500.50"; 0.25 starts as
// "0.250000" and ends as "0.25".
QString aiReportNumber(double x) {
  const double a = std::fabs(x);
  const int decimals = a >= 1000 ? 2 : (a >= 1 ? 4 : 6);
  QString s = QString::number(x, 'f', decimals);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  // Reached when all decimals were zeros: 100 became "100.0000", then "100.", and now "100.00".
  // The dot is what stops the loop above from eating the zeros of the whole part.
  if (s.endsWith(QLatin1Char('.'))) s += QStringLiteral("00");
  const qsizetype dot = s.indexOf(QLatin1Char('.'));
  if (dot < 0) s += QStringLiteral(".00");
  else if (s.size() - dot - 1 < 2) s += QString(2 - (s.size() - dot - 1), QLatin1Char('0'));
  return s;
}

namespace {
// A stop or target: the report's figure for a number, else the text form.
QString signalFigure(const QVariant& v) {
  // Infinities and NaN skip the number format and fall through to the text form.
  if (holdsNumber(v) && std::isfinite(v.toDouble())) return aiReportNumber(v.toDouble());
  return variantText(v, {});
}
}  // namespace

QString AiShareCardData::stopLoss() const { return signalFigure(signalMap().value(QStringLiteral("stop_loss"))); }
QString AiShareCardData::takeProfit() const { return signalFigure(signalMap().value(QStringLiteral("take_profit"))); }
QStringList AiShareCardData::supports() const { return _numList(levelsMap().value(QStringLiteral("supports"))); }
QStringList AiShareCardData::resistances() const {
  return _numList(levelsMap().value(QStringLiteral("resistances")));
}
// Looks only at the first entry of the list. If that one is not a map, or has neither name nor
// description, the result is nullopt even when later entries would do.
std::optional<QString> AiShareCardData::firstPattern() const {
  const QVariant patterns = report.value(QStringLiteral("patterns"));
  if (patterns.typeId() != QMetaType::QVariantList) return std::nullopt;
  const QVariantList list = patterns.toList();
  if (list.isEmpty() || list.first().typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap first = list.first().toMap();
  QStringList parts;
  for (const char* key : {"name", "description"}) {
    const QString t = variantText(first.value(QString::fromLatin1(key)), {});
    if (!t.isEmpty()) parts << t;
  }
  const QString joined = parts.join(QStringLiteral("："));
  if (joined.isEmpty()) return std::nullopt;
  return joined;
}

QString aiDirLabel(const QString& direction) {
  if (direction == QLatin1String("bullish")) return zr::tr(QStringLiteral("ai_dir_bullish"));
  if (direction == QLatin1String("bearish")) return zr::tr(QStringLiteral("ai_dir_bearish"));
  // Any direction other than the two above, an empty one included, reads as neutral; aiDirColor()
  // falls back the same way, so text and colour agree.
  return zr::tr(QStringLiteral("ai_dir_neutral"));
}
QColor aiDirColor(const QString& direction) {
  if (direction == QLatin1String("bullish")) return QColor::fromRgba(0xFF00E388);
  if (direction == QLatin1String("bearish")) return QColor::fromRgba(0xFFFF6363);
  return QColor::fromRgba(0xFFF2CA50);
}
QString aiActLabel(const QString& action) {
  if (action == QLatin1String("buy")) return zr::tr(QStringLiteral("ai_act_buy"));
  if (action == QLatin1String("sell")) return zr::tr(QStringLiteral("ai_act_sell"));
  // Unknown actions read as hold, matching the default of action().
  return zr::tr(QStringLiteral("ai_act_hold"));
}
QString aiConfidenceText(int confidence) {
  // The translation holds the {v} placeholder, so each language can put the number where its
  // grammar needs it.
  return zr::tr(QStringLiteral("ai_share_confidence")).replace(QStringLiteral("{v}"), QString::number(confidence));
}
QString aiActionText(const QString& action) {
  return zr::tr(QStringLiteral("ai_share_action")).replace(QStringLiteral("{v}"), aiActLabel(action));
}

// ---- view ----

namespace {
constexpr qreal kPadH = 18;

// Sets the alpha outright instead of scaling the one the colour has. The colour is a copy, so the
// caller's stays opaque.
QColor faded(QColor c, qreal a) {
  c.setAlphaF(float(a));
  return c;
}

// One line of text at (x, top) within `width`, elided; returns its height.
qreal lineAt(QPainter* p, const ZrTextStyle& style, qreal x, qreal top, qreal width,
             const QString& text, Qt::Alignment align = Qt::AlignLeft) {
  const QFont font = style.font();
  const QFontMetricsF fm(font);
  // The height depends on the font alone, so measuring needs neither the text nor a painter.
  const qreal h = fm.height();
  if (p) {
    p->setFont(font);
    p->setPen(style.color);
    p->drawText(QRectF(x, top, width, h), int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                fm.elidedText(text, Qt::ElideRight, width));
  }
  return h;
}

// Text wrapped within `width`, at most `maxLines` lines (0: any), the last
// one elided; returns the height used.
qreal wrapAt(QPainter* p, const ZrTextStyle& style, qreal x, qreal top, qreal width,
             const QString& text, int maxLines, qreal lineHeight = 0) {
  const QFont font = style.font();
  const QFontMetricsF fm(font);
  const qreal step = lineHeight > 0 ? lineHeight : fm.height();
  // The layout serves only to find the break positions; the lines are drawn one by one below,
  // which allows a line step other than the font's own.
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // A QTextLine takes in text only once its width is set, so this must come before textLength()
    // is read and before the next line is created.
    line.setLineWidth(width);
    if (maxLines > 0 && lines.size() == maxLines - 1) {
      // The last allowed line receives all the remaining text, not just what fits, so that eliding
      // marks the cut. With maxLines 2 this happens when one line is already stored; with 0 the
      // condition is never met.
      lines << fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  // Keeps at least one line, so empty text still takes up one line step.
  if (lines.isEmpty()) lines << QString();
  if (p) {
    p->setFont(font);
    p->setPen(style.color);
    for (int i = 0; i < lines.size(); ++i)
      p->drawText(QRectF(x, top + i * step, width, step), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                  lines[i]);
  }
  return lines.size() * step;
}

qreal advance(const ZrTextStyle& style, const QString& text) {
  return QFontMetricsF(style.font()).horizontalAdvance(text);
}

// Draws a rising, falling or flat line with an arrow head at its right end, scaled to the box. The
// painter's pen and brush are restored for the caller.
void trendIcon(QPainter& p, const QString& direction, const QRectF& box, const QColor& color) {
  p.save();
  QPen pen(color, box.width() * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The inset leaves room for the thick round-capped pen: in a box 26 wide, starting at 0, the
  // line runs from 2.6 to 23.4. Since y grows downwards, the rising line starts at b and ends at
  // t.
  const qreal l = box.left() + box.width() * 0.1, r = box.right() - box.width() * 0.1;
  const qreal t = box.top() + box.height() * 0.25, b = box.bottom() - box.height() * 0.25;
  const qreal w = r - l;
  QPainterPath path;
  if (direction == QLatin1String("bullish")) {
    path.moveTo(l, b);
    path.lineTo(l + w * 0.35, t + (b - t) * 0.45);
    path.lineTo(l + w * 0.55, t + (b - t) * 0.7);
    path.lineTo(r, t);
    p.drawPath(path);
    p.drawPolyline(QPolygonF{{r - w * 0.3, t}, {r, t}, {r, t + (b - t) * 0.45}});
  } else if (direction == QLatin1String("bearish")) {
    path.moveTo(l, t);
    path.lineTo(l + w * 0.35, t + (b - t) * 0.55);
    path.lineTo(l + w * 0.55, t + (b - t) * 0.3);
    path.lineTo(r, b);
    p.drawPath(path);
    p.drawPolyline(QPolygonF{{r - w * 0.3, b}, {r, b}, {r, b - (b - t) * 0.45}});
  } else {
    const qreal m = (t + b) / 2;
    p.drawLine(QPointF(l, m), QPointF(r, m));
    p.drawPolyline(QPolygonF{{r - w * 0.25, m - (b - t) * 0.35}, {r, m}, {r - w * 0.25, m + (b - t) * 0.35}});
  }
  p.restore();
}
}  // namespace

AiShareCardView::AiShareCardView(AiShareCardData data, AiShareSize size, QWidget* parent)
    : QWidget(parent), _data(std::move(data)), _size(size) {
  // Layout works from the logical size and not from the widget's current size; fixing the widget
  // keeps the two equal.
  setFixedSize(aiShareLogicalSize(size));
}

// The cache is shared by all views and has no lock, so calls must stay on one thread, which holds
// for painting widgets on the GUI thread.
QImage AiShareCardView::qrFor(const QString& link, int pixels) {
  // A few recent codes (the two sizes of the current link, mostly): the
  // preview repaints without encoding again.
  struct Entry {
    QString link;
    int pixels;
    QImage image;
  };
  static QList<Entry> cache;
  for (const Entry& e : std::as_const(cache))
    if (e.pixels == pixels && e.link == link) return e.image;
  const QImage image = qrCodeImage(link, pixels, QrErrorCorrection::low, 0);
  // The newest entry goes in front and the fifth pushes out the one made longest ago. A hit does
  // not move its entry.
  cache.prepend(Entry{link, pixels, image});
  if (cache.size() > 4) cache.removeLast();
  return image;
}

// Returns translation keys with finished values, in display order. The square card has four rows:
// trend, support, resistance and signal. The story adds pattern, stop and target, and volume, plus
// a risk row if the report has one. layoutAndPaint() picks colours and wrapping by these keys, so
// a renamed key must be changed there too.
QList<QPair<QString, QString>> AiShareCardView::rows() const {
  const bool story = _size == AiShareSize::story;
  const auto orDash = [](const QString& s) { return s.isEmpty() ? QStringLiteral("-") : s; };
  QList<QPair<QString, QString>> out;
  // 1: trend
  {
    QStringList parts;
    const QVariant trend = _data.report.value(QStringLiteral("trend"));
    if (trend.typeId() == QMetaType::QVariantMap) {
      for (const char* key : {"ma_status", "reason"}) {
        const QString t = AiShareCardData::valueText(trend.toMap().value(QString::fromLatin1(key))).value_or(QString());
        if (!t.isEmpty()) parts << t;
      }
    }
    out << qMakePair(QStringLiteral("ai_share_trend"), parts.join(QStringLiteral(" · ")));
  }
  if (story) out << qMakePair(QStringLiteral("ai_share_pattern"), _data.firstPattern().value_or(QStringLiteral("-")));
  out << qMakePair(QStringLiteral("ai_share_support"), orDash(_data.supports().join(QStringLiteral(" / "))));
  out << qMakePair(QStringLiteral("ai_share_resistance"), orDash(_data.resistances().join(QStringLiteral(" / "))));
  if (story) {
    // Each side gets its own dash, so a report with only a stop of 100 shows "100.00 / -".
    out << qMakePair(QStringLiteral("ai_share_stop_target"),
                     orDash(_data.stopLoss()) + QStringLiteral(" / ") + orDash(_data.takeProfit()));
    QStringList parts;
    const QVariant volume = _data.report.value(QStringLiteral("volume"));
    if (volume.typeId() == QMetaType::QVariantMap) {
      const QString state = AiShareCardData::valueText(volume.toMap().value(QStringLiteral("state"))).value_or(QString());
      const QString div = AiShareCardData::valueText(volume.toMap().value(QStringLiteral("divergence"))).value_or(QString());
      if (!state.isEmpty()) parts << state;
      // A divergence of "无" means there is none and is left out, as an empty one is.
      if (!div.isEmpty() && div != QStringLiteral("无")) parts << div;
    }
    out << qMakePair(QStringLiteral("ai_share_volume"), orDash(parts.join(QStringLiteral(" · "))));
  }
  {
    // The action label comes first and is there even without a summary, so this row needs no dash.
    QStringList parts{aiActLabel(_data.action())};
    if (!_data.summary().isEmpty()) parts << _data.summary();
    out << qMakePair(QStringLiteral("ai_share_signal"), parts.join(QStringLiteral(" · ")));
  }
  if (story) {
    const QVariant signal = _data.report.value(QStringLiteral("signal"));
    if (signal.typeId() == QMetaType::QVariantMap) {
      const QVariant risks = signal.toMap().value(QStringLiteral("risks"));
      if (risks.typeId() == QMetaType::QVariantList) {
        // Only the first risk with text is shown. With none, the row is dropped instead of showing
        // a dash, and the block gets shorter.
        for (const QVariant& r : risks.toList()) {
          const QString t = AiShareCardData::valueText(r).value_or(QString());
          if (!t.isEmpty()) {
            out << qMakePair(QStringLiteral("ai_share_risk"), t);
            break;
          }
        }
      }
    }
  }
  return out;
}

// Runs the measuring pass first, so the box is right even if the card has never been painted.
QRectF AiShareCardView::verdictBox() const {
  layoutAndPaint(nullptr);
  return _verdict;
}
QRectF AiShareCardView::qrBox() const {
  layoutAndPaint(nullptr);
  return _qr;
}

// Draws in logical coordinates on whatever painter is given; paintEvent() uses the same path, so
// the widget and any other target show the same card.
void AiShareCardView::paintPoster(QPainter& p) const { layoutAndPaint(&p); }

void AiShareCardView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintPoster(p);
}

// The running y moves down from the top edge, block by block, while the footer is placed from the
// bottom edge and does not depend on y. Steps that move y or set _verdict and _qr must run in both
// passes; only drawing belongs under the painter checks.
void AiShareCardView::layoutAndPaint(QPainter* p) const {
  const bool story = _size == AiShareSize::story;
  const QSizeF size = aiShareLogicalSize(_size);
  const qreal inner = size.width() - 2 * kPadH;
  const qreal bottomPad = story ? 16 : 10;
  // Picks the story value first and the square value second.
  const auto s = [story](qreal a, qreal b) { return story ? a : b; };
  const QColor text = QColor::fromRgba(kText), muted = QColor::fromRgba(kMuted),
               accent = QColor::fromRgba(kAccent);
  const QString dir = _data.direction();
  const QColor dirColor = aiDirColor(dir);

  if (p) {
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient ground(0, 0, 0, size.height());
    ground.setColorAt(0, QColor::fromRgba(kTop));
    ground.setColorAt(1, QColor::fromRgba(kBottom));
    p->fillRect(QRectF(QPointF(0, 0), size), ground);
  }

  qreal y = 16;
  // 1. Brand bar.
  {
    const QRectF badge(kPadH, y, 20, 20);
    const ZrTextStyle brand = ZrText::sans({.color = text, .letterSpacing = 1.2, .size = 14, .weight = 800});
    const ZrTextStyle tag = ZrText::sans({.color = accent, .size = 12, .weight = 600});
    const QString tagText = zr::tr(QStringLiteral("ai_share_tag"));
    // The 16 gives the centred text 8 on either side inside the pill.
    const qreal tagW = advance(tag, tagText) + 16;
    if (p) {
      p->setPen(Qt::NoPen);
      p->setBrush(faded(accent, 0.16));
      p->drawRoundedRect(badge, 6, 6);
      ZrIcon::paint(*p, QStringLiteral("sparkles"), badge.adjusted(3, 3, -3, -3), accent);
      const QRectF pill(kPadH + inner - tagW, y, tagW, 20);
      p->setBrush(faded(accent, 0.12));
      p->setPen(QPen(faded(accent, 0.35), 1));
      // The half-pixel inset puts the centre of the 1-wide outline inside the box, so the stroke
      // does not spill over its edge.
      p->drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
      lineAt(p, tag, pill.left(), pill.top() + (20 - QFontMetricsF(tag.font()).height()) / 2, tagW, tagText,
             Qt::AlignHCenter);
      // The brand gives way to the tag: 28 is the badge of 20 plus a gap of 8, and the last 8
      // keeps it off the pill.
      lineAt(p, brand, kPadH + 28, y + (20 - QFontMetricsF(brand.font()).height()) / 2, inner - 28 - tagW - 8,
             QStringLiteral("TIDEWELL"));
    }
    y += 20;
  }
  y += s(14, 10);
  // 3. Title row.
  {
    const ZrTextStyle title = ZrText::display(s(22, 20), {.color = text, .weight = 800});
    const ZrTextStyle barStyle = ZrText::mono(12, {.color = accent});
    const ZrTextStyle timeStyle = ZrText::mono(12, {.color = muted});
    const QString timeText = _data.time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const qreal h = QFontMetricsF(title.font()).height();
    const qreal timeW = advance(timeStyle, timeText);
    const qreal barW = advance(barStyle, _data.bar);
    const QString titleText = _data.coin() + QStringLiteral("/USDT");
    // Time and bar keep their full width and the title gets what is left. With an inner width of
    // 324, a time of 100 and a bar of 20, the title may take up to 188 before it is elided.
    const qreal titleW = std::min(advance(title, titleText), inner - timeW - barW - 16);
    if (p) {
      // Very wide time and bar texts can make the remainder negative, hence the floor at zero.
      lineAt(p, title, kPadH, y, std::max<qreal>(titleW, 0), titleText);
      const qreal small = QFontMetricsF(barStyle.font()).height();
      // The small texts hang from the bottom of the title's height, raised by 3, so they sit near
      // its baseline in both sizes. The extra 1 in width keeps rounding from eliding a text that
      // fits.
      lineAt(p, barStyle, kPadH + titleW + 6, y + h - small - 3, barW + 1, _data.bar);
      lineAt(p, timeStyle, kPadH, y + h - small - 3, inner, timeText, Qt::AlignRight);
    }
    y += h;
  }
  // 4. Price line.
  if (_data.price) {
    // Without a price the whole line is skipped, this gap included, and the verdict box moves up.
    y += 3;
    const ZrTextStyle priceStyle = ZrText::mono(12, {.color = text, .weight = 700});
    const double price = *_data.price;
    const QString priceText =
        price >= 1000 ? groupThousands(QString::number(price, 'f', 1)) : QString::number(price, 'f', 4);
    // The price, change and time are collected as separately coloured pieces and then flowed like
    // words, so a long price can push the others to a second line.
    QList<QPair<QString, ZrTextStyle>> pieces;
    pieces << qMakePair(zr::tr(QStringLiteral("ai_share_price")) + QStringLiteral(" $") + priceText, priceStyle);
    if (_data.changePct) {
      const double c = *_data.changePct;
      const QColor col = QColor::fromRgba(c >= 0 ? kGreen : kRed);
      // Only the plus sign is added, as a negative number brings its own minus. Zero counts as a
      // rise: "+0.00%" in green.
      pieces << qMakePair((c >= 0 ? QStringLiteral("+") : QString()) + QString::number(c, 'f', 2) + QStringLiteral("%"),
                          ZrText::mono(12, {.color = col, .weight = 700}));
    }
    if (_data.priceAt) {
      // The timestamp is in milliseconds since the epoch and is shown at a fixed offset of eight
      // hours, whatever zone the machine is in, to match the printed suffix.
      const QDateTime at = QDateTime::fromMSecsSinceEpoch(*_data.priceAt, QTimeZone(8 * 3600));
      pieces << qMakePair(at.toString(QStringLiteral("HH:mm")) + QStringLiteral(" (UTC+8)"),
                          ZrText::mono(12, {.color = muted}));
    }
    qreal x = kPadH;
    qreal lineH = 0;
    for (const auto& [t, st] : pieces) {
      const qreal w = advance(st, t);
      const qreal h = QFontMetricsF(st.font()).height();
      // The usable edge is at 18 + 324 = 342, so a piece 100 wide at x 250 would end at 350 and
      // wraps. The first test keeps a piece that already starts a line where it is; if too long,
      // it is elided rather than leaving an empty line above.
      if (x > kPadH && x + w > kPadH + inner) {
        y += lineH;
        x = kPadH;
        lineH = 0;
      }
      lineAt(p, st, x, y, std::min(w + 1, inner), t);
      x += w + 5;
      lineH = std::max(lineH, h);
    }
    y += lineH;
  }
  y += s(12, 8);
  // 6. Verdict box.
  {
    const qreal pad = s(12, 10);
    const ZrTextStyle label = ZrText::display(s(25, 22), {.color = dirColor, .weight = 900});
    const ZrTextStyle conf = ZrText::sans({.color = muted, .size = 12});
    const ZrTextStyle badge = ZrText::sans({.color = dirColor, .size = 12, .weight = 700});
    const qreal labelH = QFontMetricsF(label.font()).height();
    const qreal iconS = s(26, 22);
    const qreal rowH = std::max(labelH, iconS);
    const qreal badgeH = QFontMetricsF(badge.font()).height() + 6;
    // Only the story has the action badge, with a gap of 8 above it. The height is worked out
    // here, before any drawing, because y and _verdict need it in the measuring pass too.
    const qreal boxH = pad + rowH + (story ? 8 + badgeH : 0) + pad;
    _verdict = QRectF(kPadH, y, inner, boxH);
    if (p) {
      p->setBrush(faded(dirColor, 0.08));
      p->setPen(QPen(faded(dirColor, 0.35), 1));
      p->drawRoundedRect(_verdict.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
      const qreal rowTop = y + pad;
      trendIcon(*p, dir, QRectF(kPadH + pad, rowTop + (rowH - iconS) / 2, iconS, iconS), dirColor);
      const QString labelText = aiDirLabel(dir);
      const QString confText = aiConfidenceText(_data.confidence());
      const qreal confW = advance(conf, confText);
      const qreal labelX = kPadH + pad + iconS + 8;
      // The confidence text keeps its width and the label is elided if needed. On the story card
      // the label may take 324 - 24 - 26 - 8 - 10 = 256, less the confidence width.
      const qreal labelW = std::min(advance(label, labelText) + 1, inner - 2 * pad - iconS - 8 - confW - 10);
      lineAt(p, label, labelX, rowTop + (rowH - labelH) / 2, labelW, labelText);
      const qreal confH = QFontMetricsF(conf.font()).height();
      lineAt(p, conf, labelX + labelW + 10, rowTop + (rowH - confH) / 2 + 2, confW + 1, confText);
      if (story) {
        const QString actText = aiActionText(_data.action());
        // The 16 is 8 of padding on each side, taken off again when the text is drawn, just as
        // badgeH holds 3 above and below it.
        const qreal bw = std::min(advance(badge, actText) + 16, inner - 2 * pad);
        const QRectF b(kPadH + pad, rowTop + rowH + 8, bw, badgeH);
        p->setPen(Qt::NoPen);
        p->setBrush(faded(dirColor, 0.16));
        p->drawRoundedRect(b, 6, 6);
        lineAt(p, badge, b.left() + 8, b.top() + 3, bw - 16, actText);
      }
    }
    y += boxH;
  }
  y += s(10, 8);
  // 8. Analysis block.
  {
    const qreal pad = 10;
    const ZrTextStyle labelStyle = ZrText::sans({.color = muted, .size = 12});
    const QList<QPair<QString, QString>> list = rows();
    qreal labelW = s(32, 30);
    // The label column grows to the widest translated label among the rows shown, so all values
    // start at the same x.
    for (const auto& row : list) labelW = std::max(labelW, advance(labelStyle, zr::tr(row.first)) + 1);
    const qreal gap = s(5, 4);
    const qreal valueX = kPadH + pad + labelW + 8;
    // What remains for the values: on the story card with the minimum label width, valueX is 18 +
    // 10 + 32 + 8 = 68, leaving 264.
    const qreal valueW = kPadH + inner - pad - valueX;
    // Heights first (the block is drawn behind the rows).
    qreal h = pad;
    QList<qreal> heights;
    for (const auto& row : list) {
      const ZrTextStyle vs = ZrText::sans({.color = text, .size = 12});
      // Only the signal row may take two lines. Width and line limit must equal those of the
      // drawing loop below, or the rows would overlap or leave gaps. Colour is ignored here as it
      // does not affect height.
      const qreal rh = row.first == QLatin1String("ai_share_signal")
                           ? wrapAt(nullptr, vs, valueX, 0, valueW, row.second, 2)
                           : QFontMetricsF(vs.font()).height();
      heights << rh;
      h += rh + gap;
    }
    // Closes with the bottom padding and takes back the gap after the last row. Four rows of 15
    // with a gap of 4 give 10 + 76 + 6 = 92. rows() is never empty, so there is always a gap to
    // take back.
    h += pad - gap;
    if (p) {
      p->setBrush(faded(QColor::fromRgba(0xFF0E1729), 0.9));
      p->setPen(QPen(faded(QColor::fromRgba(0xFF2C3A57), 0.7), 1));
      p->drawRoundedRect(QRectF(kPadH, y, inner, h).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
      qreal ry = y + pad;
      for (int i = 0; i < list.size(); ++i) {
        const QString& key = list[i].first;
        QColor vc = text;
        if (key == QLatin1String("ai_share_support")) vc = QColor::fromRgba(kGreen);
        if (key == QLatin1String("ai_share_resistance")) vc = QColor::fromRgba(kRed);
        if (key == QLatin1String("ai_share_risk")) vc = QColor::fromRgba(kYellow);
        const ZrTextStyle vs = ZrText::sans({.color = vc, .size = 12});
        lineAt(p, labelStyle, kPadH + pad, ry, labelW, zr::tr(key));
        if (key == QLatin1String("ai_share_signal"))
          wrapAt(p, vs, valueX, ry, valueW, list[i].second, 2);
        else
          lineAt(p, vs, valueX, ry, valueW, list[i].second);
        ry += heights[i] + gap;
      }
    }
    y += h;
  }
  // 10-11. Footer from the bottom edge up.
  {
    const ZrTextStyle disc = ZrText::sans({.color = muted, .height = 1.25, .size = 12});
    // The disclaimer is measured first because everything above it in the footer hangs from its
    // top. No line limit applies, so a longer translation pushes the QR code up.
    const qreal discH = wrapAt(nullptr, disc, kPadH, 0, inner, zr::tr(QStringLiteral("ai_share_disclaimer")), 0,
                               disc.lineHeight());
    const qreal discTop = size.height() - bottomPad - discH;
    const qreal qrS = s(62, 54);
    // With a disclaimer 30 high, the story has discTop 640 - 16 - 30 = 594 and the QR box starts
    // at 594 - 6 - 62 = 526.
    const qreal footTop = discTop - 6 - qrS;
    _qr = QRectF(kPadH, footTop, qrS, qrS);
    if (p) {
      wrapAt(p, disc, kPadH, discTop, inner, zr::tr(QStringLiteral("ai_share_disclaimer")), 0, disc.lineHeight());
      p->setPen(Qt::NoPen);
      // The white ground reaches 4 beyond the code on each side, giving scanners a light margin
      // against the dark card.
      p->setBrush(Qt::white);
      p->drawRoundedRect(_qr, 6, 6);
      const QRectF code = _qr.adjusted(4, 4, -4, -4);
      // The code is made at the device pixel size of the 3x capture.
      const QImage qr = qrFor(_data.link, int(std::lround(code.width() * 3)));
      if (!qr.isNull()) {
        p->save();
        // Smoothing would blur the edges of the modules when the image is scaled to the box, so it
        // is turned off for this one draw.
        p->setRenderHint(QPainter::SmoothPixmapTransform, false);
        p->drawImage(code, qr);
        p->restore();
      }
      const ZrTextStyle scan = ZrText::sans({.color = text, .size = 12, .weight = 700});
      const ZrTextStyle codeStyle = ZrText::mono(13, {.color = QColor::fromRgba(kYellow), .letterSpacing = 0.8, .weight = 800});
      const ZrTextStyle cta = ZrText::sans({.color = muted, .size = 12});
      const qreal colX = kPadH + qrS + 12;
      const qreal colW = inner - qrS - 12;
      // The final 4 stands for the two gaps of 2 added between the three lines below; the sum
      // centres the column on the QR box, so the two places must change together.
      const qreal total = QFontMetricsF(scan.font()).height() + QFontMetricsF(codeStyle.font()).height() +
                          QFontMetricsF(cta.font()).height() + 4;
      qreal cy = footTop + (qrS - total) / 2;
      cy += lineAt(p, scan, colX, cy, colW, zr::tr(QStringLiteral("ai_share_scan"))) + 2;
      cy += lineAt(p, codeStyle, colX, cy, colW,
                   zr::tr(QStringLiteral("ai_share_invite_code")).replace(QStringLiteral("{code}"), _data.inviteCode)) + 2;
      lineAt(p, cta, colX, cy, colW, zr::tr(QStringLiteral("ai_share_cta")));
    }
  }
}

}  // namespace zr

/*
 * Breaks text into lines, cuts them to a limit and paints them one by one. Measuring, the cut test
 * and painting all go through layText(), so the height a layout reserves matches the lines drawn
 * at that width. Nothing is cached: each call lays the text out again.
 */
#include "ui/zr_clamp_text.h"

#include "ui/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zr {

ZrClampText::ZrClampText(const QString& text, const ZrTextStyle& style, int maxLines, QWidget* parent)
    : QWidget(parent), _text(text), _style(style), _maxLines(maxLines) {
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a layout would not ask heightForWidth(), and wrapped lines could be cut off.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setAccessibleName(text);
}

ZrClampText::Laid ZrClampText::lay(int width) const { return layText(_text, _style, _maxLines, width); }

ZrClampText::Laid ZrClampText::layText(const QString& text, const ZrTextStyle& style, int maxLines,
                                       int width) {
  Laid out;
  if (text.isEmpty() || width <= 0) return out;
  const QFont font = style.font();
  const QFontMetricsF fm(font);
  // QTextLayout does not break at "\n", so each paragraph is laid out alone; "a\n\nb" gives three
  // lines, the middle one empty.
  const QStringList paragraphs = text.split(QLatin1Char('\n'));
  for (const QString& para : paragraphs) {
    QTextLayout layout(para, font);
    layout.beginLayout();
    bool any = false;
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      any = true;
      // The width decides how much text the line takes, so it must be set before the start and
      // length are read.
      line.setLineWidth(width);
      out.lines << para.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (!any) out.lines << QString();
  }
  if (maxLines > 0 && out.lines.size() > maxLines) {
    out.cut = true;
    out.lines = out.lines.mid(0, maxLines);
    // The last shown line ends in an ellipsis, cut to fit.
    QString last = out.lines.last();
    while (last.endsWith(QLatin1Char(' '))) last.chop(1);
    // The ellipsis is added first so that it shows even when the line has room to spare;
    // elidedText() then shortens the line only if the two together are too wide.
    out.lines.last() = fm.elidedText(last + QStringLiteral("…"), Qt::ElideRight, width);
    if (!out.lines.last().endsWith(QStringLiteral("…"))) out.lines.last() += QStringLiteral("…");
  }
  for (QString& l : out.lines)
    while (l.endsWith(QLatin1Char(' '))) l.chop(1);
  return out;
}

bool ZrClampText::isCut() const { return lay(width()).cut; }

QStringList ZrClampText::shownLines() const { return lay(width()).lines; }

int ZrClampText::heightFor(const QString& text, const ZrTextStyle& style, int maxLines, int width) {
  const int n = int(layText(text, style, maxLines, width).lines.size());
  return int(std::ceil(n * style.lineHeight()));
}

int ZrClampText::heightForWidth(int width) const { return heightFor(_text, _style, _maxLines, width); }

QSize ZrClampText::sizeHint() const {
  const int w = width() > 0 ? width() : 300;
  return QSize(w, heightForWidth(w));
}

// A narrower widget is measured at 40, the minimum width itself, so the two values fit together.
QSize ZrClampText::minimumSizeHint() const { return QSize(40, heightForWidth(std::max(width(), 40))); }

void ZrClampText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(_style.font());
  p.setPen(_style.color.isValid() ? _style.color : argb(ZrColors::text));
  const qreal lh = _style.lineHeight();
  const QFontMetricsF fm(_style.font());
  const qreal baseShift = (lh - fm.height()) / 2 + fm.ascent();
  const Laid laid = lay(width());
  for (int i = 0; i < laid.lines.size(); ++i) p.drawText(QPointF(0, i * lh + baseShift), laid.lines[i]);
}

}  // namespace zr

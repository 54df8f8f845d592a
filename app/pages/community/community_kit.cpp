#include "pages/community/community_kit.h"

#include "pages/account/account_ui.h"
#include "pages/community/community_ui.h"
#include "ui/zr_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <QTextLine>

namespace zr {

int graphemeCount(const QString& text) {
  if (text.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  while (finder.toNextBoundary() != -1) ++n;
  return n;
}

QString graphemePrefix(const QString& text, int count) {
  if (count <= 0) return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  qsizetype end = 0;
  while (n < count) {
    const qsizetype next = finder.toNextBoundary();
    if (next == -1) return text;
    end = next;
    ++n;
  }
  return text.left(end);
}

// ---------------------------------------------------------------- limits

CmCharLimit::CmCharLimit(QLineEdit* field, int limit, QLabel* counter)
    : QObject(field), _line(field), _counter(counter), _limit(limit) {
  connect(field, &QLineEdit::textChanged, this, [this] { apply(); });
  apply();
}

CmCharLimit::CmCharLimit(QPlainTextEdit* field, int limit, QLabel* counter)
    : QObject(field), _multi(field), _counter(counter), _limit(limit) {
  connect(field, &QPlainTextEdit::textChanged, this, [this] { apply(); });
  apply();
}

void CmCharLimit::apply() {
  QString text = _line ? _line->text() : _multi ? _multi->toPlainText() : QString();
  int count = graphemeCount(text);
  if (count > _limit) {
    // Keep the start; what goes past the limit is dropped.
    text = graphemePrefix(text, _limit);
    count = _limit;
    if (_line) {
      const int pos = std::min<int>(_line->cursorPosition(), text.size());
      const QSignalBlocker block(_line);
      _line->setText(text);
      _line->setCursorPosition(pos);
    } else if (_multi) {
      const int pos = std::min<int>(_multi->textCursor().position(), text.size());
      const QSignalBlocker block(_multi);
      _multi->setPlainText(text);
      QTextCursor cursor = _multi->textCursor();
      cursor.setPosition(pos);
      _multi->setTextCursor(cursor);
    }
  }
  if (_counter) _counter->setText(QStringLiteral("%1/%2").arg(count).arg(_limit));
}

QString CmField::text() const { return line ? line->text() : multi ? multi->toPlainText() : QString(); }

void CmField::setText(const QString& text) const {
  if (line) line->setText(text);
  if (multi) multi->setPlainText(text);
}

CmField makeCmField(QWidget* parent, const QString& objectName, const QString& hint, int limit, int lines) {
  CmField f;
  f.box = new QWidget(parent);
  auto* col = new QVBoxLayout(f.box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  const QFont font = ZrText::sans({.size = 14}).font();
  f.counter = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 11}), f.box);
  f.counter->setObjectName(objectName + QStringLiteral("Counter"));
  f.counter->setAlignment(Qt::AlignRight);
  if (lines <= 1) {
    f.line = new QLineEdit(f.box);
    f.line->setObjectName(objectName);
    f.line->setPlaceholderText(hint);
    f.line->setAccessibleName(hint);
    f.line->setFont(font);
    f.line->setStyleSheet(QStringLiteral(
        "QLineEdit{background:#272A31;color:#E1E2EB;border:none;border-radius:10px;padding:9px 10px;}"));
    col->addWidget(f.line);
    new CmCharLimit(f.line, limit, f.counter);
  } else {
    f.multi = new QPlainTextEdit(f.box);
    f.multi->setObjectName(objectName);
    f.multi->setPlaceholderText(hint);
    f.multi->setAccessibleName(hint);
    f.multi->setFont(font);
    f.multi->setTabChangesFocus(true);
    f.multi->setStyleSheet(QStringLiteral(
        "QPlainTextEdit{background:#272A31;color:#E1E2EB;border:none;border-radius:10px;padding:6px;}"));
    f.multi->setFixedHeight(QFontMetrics(font).lineSpacing() * lines + 22);
    col->addWidget(f.multi);
    new CmCharLimit(f.multi, limit, f.counter);
  }
  col->addWidget(f.counter);
  return f;
}

// ---------------------------------------------------------------- clamp

CmClampText::CmClampText(const QString& text, const ZrTextStyle& style, int maxLines, QWidget* parent)
    : QWidget(parent), _text(text), _style(style), _maxLines(maxLines) {
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setAccessibleName(text);
}

CmClampText::Laid CmClampText::lay(int width) const {
  Laid out;
  if (_text.isEmpty() || width <= 0) return out;
  const QFont font = _style.font();
  const QFontMetricsF fm(font);
  const QStringList paragraphs = _text.split(QLatin1Char('\n'));
  for (const QString& para : paragraphs) {
    QTextLayout layout(para, font);
    layout.beginLayout();
    bool any = false;
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      any = true;
      line.setLineWidth(width);
      out.lines << para.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (!any) out.lines << QString();
  }
  if (_maxLines > 0 && out.lines.size() > _maxLines) {
    out.cut = true;
    out.lines = out.lines.mid(0, _maxLines);
    // The last shown line ends in an ellipsis, cut to fit.
    QString last = out.lines.last();
    while (last.endsWith(QLatin1Char(' '))) last.chop(1);
    out.lines.last() = fm.elidedText(last + QStringLiteral("…"), Qt::ElideRight, width);
    if (!out.lines.last().endsWith(QStringLiteral("…"))) out.lines.last() += QStringLiteral("…");
  }
  for (QString& l : out.lines)
    while (l.endsWith(QLatin1Char(' '))) l.chop(1);
  return out;
}

bool CmClampText::isCut() const { return lay(width()).cut; }

int CmClampText::heightForWidth(int width) const {
  const int n = int(lay(width).lines.size());
  return int(std::ceil(n * _style.lineHeight()));
}

QSize CmClampText::sizeHint() const {
  const int w = width() > 0 ? width() : 300;
  return QSize(w, heightForWidth(w));
}

QSize CmClampText::minimumSizeHint() const { return QSize(40, heightForWidth(std::max(width(), 40))); }

void CmClampText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(_style.font());
  p.setPen(_style.color.isValid() ? _style.color : argb(ZrColors::text));
  const qreal lh = _style.lineHeight();
  const QFontMetricsF fm(_style.font());
  const qreal baseShift = (lh - fm.height()) / 2 + fm.ascent();
  const Laid laid = lay(width());
  for (int i = 0; i < laid.lines.size(); ++i) p.drawText(QPointF(0, i * lh + baseShift), laid.lines[i]);
}

// ---------------------------------------------------------------- body

CmBody::CmBody(QWidget* parent) : QWidget(parent) {
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
}

void CmBody::show(QWidget* content) {
  if (_current) {
    _current->hide();
    _layout->removeWidget(_current);
    _current->deleteLater();
  }
  _current = content;
  content->setParent(this);
  _layout->addWidget(content, 1);
  content->show();
}

QWidget* makeCmSpinnerBox() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("cmSpinner"));
  auto* col = new QVBoxLayout(box);
  col->addStretch(1);
  col->addWidget(new ZrSpinner(28, argb(ZrColors::primary), box), 0, Qt::AlignHCenter);
  col->addStretch(1);
  return box;
}

QWidget* makeCmCentredText(const QString& text, const QString& objectName, int topOffset) {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(24, 0, 24, 0);
  auto* label = new ZrLabel(text, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}), box);
  label->setObjectName(objectName);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  if (topOffset >= 0) {
    col->addSpacing(topOffset);
    col->addWidget(label);
    col->addStretch(1);
  } else {
    col->addStretch(1);
    col->addWidget(label);
    col->addStretch(1);
  }
  return box;
}

namespace {

class FabPlacer : public QObject {
 public:
  FabPlacer(QWidget* screen, QPushButton* fab) : QObject(fab), _screen(screen), _fab(fab) {
    screen->installEventFilter(this);
    place();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _screen && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
    return false;
  }

 private:
  void place() {
    if (!_screen || !_fab) return;
    const QSize s = _fab->sizeHint();
    _fab->setGeometry(_screen->width() - s.width() - 20, _screen->height() - s.height() - 20, s.width(),
                      s.height());
    _fab->raise();
  }
  QPointer<QWidget> _screen;
  QPointer<QPushButton> _fab;
};

}  // namespace

QPushButton* makeCmFab(QWidget* screen, const QString& glyph, const QString& text, const QString& objectName) {
  auto* fab = new QPushButton(text, screen);
  fab->setObjectName(objectName);
  fab->setAccessibleName(text);
  fab->setCursor(Qt::PointingHandCursor);
  fab->setFont(ZrText::sans({.size = 14, .weight = 600}).font());
  QPixmap icon(20, 20);
  icon.fill(Qt::transparent);
  {
    QPainter p(&icon);
    paintCmGlyph(p, glyph, QRectF(0, 0, 20, 20), Qt::white);
  }
  fab->setIcon(QIcon(icon));
  fab->setIconSize(QSize(20, 20));
  fab->setStyleSheet(QStringLiteral(
      "QPushButton{background:#2E5CFF;color:white;border:none;border-radius:16px;padding:0 20px 0 16px;"
      "min-height:52px;}"
      "QPushButton:hover{background:#3D68FF;}"));
  new FabPlacer(screen, fab);
  return fab;
}

namespace {
class LineWidget : public QWidget {
 public:
  LineWidget() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), argb(ZrColors::outlineVariant));
  }
};
}  // namespace

QWidget* makeCmDivider() {
  auto* line = new LineWidget;
  line->setObjectName(QStringLiteral("cmDivider"));
  return line;
}

QLabel* cmBarTitle(QWidget* screen) { return screen->findChild<QLabel*>(QStringLiteral("appBarTitle")); }

QHBoxLayout* cmBarLayout(QWidget* screen) {
  QWidget* bar = screen->findChild<QWidget*>(QStringLiteral("appBar"));
  return bar ? qobject_cast<QHBoxLayout*>(bar->layout()) : nullptr;
}

}  // namespace zr

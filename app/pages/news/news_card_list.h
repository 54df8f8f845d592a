// The news timeline's cards, painted row by row (no widget per card): the
// dashed rail with a dot per card, and each card's time, source and
// sentiment tags, day, title, summary, view count and "view details" line.
// Each card's height is measured once per width and kept, so adding a page
// below a long timeline measures the new cards alone; only the cards in view
// are drawn. A tap, Return/Space on the keyboard's current card, or an
// assistive press opens the card's article.
#pragma once

#include "core/clock.h"
#include "services/news/news_timeline.h"
#include "ui/zr_accessible.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QWidget>

#include <memory>

class QLabel;

namespace zr {

class NewsCardList : public QWidget, public ZrAccessibleRows {
  Q_OBJECT

 public:
  static constexpr int kSpacing = 20;  // between cards
  static constexpr int kDot = 32;      // the dot's disc, left of each card
  static constexpr int kCardLeft = 44;

  explicit NewsCardList(QWidget* parent = nullptr);

  // The clock the day labels read: the system clock unless a test sets another.
  void setClock(Clock clock) { _clock = std::move(clock); }

  enum class Update { Unchanged, Appended, Replaced };
  // Shows `items`: when the cards shown are the start of the new list, the
  // rest is added below them; otherwise the list is replaced.
  Update setItems(const QList<NewsItem>& items);
  int rowCount() const { return int(_items.size()); }
  qint64 itemId(int row) const { return row >= 0 && row < _items.size() ? _items[row].id : -1; }
  int rowOf(qint64 id) const;
  // A card's box (the dot and the card) in the list's coordinates at its
  // current width, and the card under a point (-1 in the gaps and below).
  QRect rowRect(int row) const;
  int rowAt(const QPoint& at) const;
  // Takes the texts and measures of the language shown again.
  void retranslate();
  // The keyboard's current card (-1 before the list is first focused).
  int currentRow() const { return _current; }
  void setCurrentRow(int row);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {100, 0}; }

  // Each card reads as its time, tags, day, title, summary and view count.
  int accessibleRowCount() const override { return rowCount(); }
  QString accessibleRowText(int row) const override;
  QRect accessibleRowRect(int row) const override { return rowRect(row); }
  void accessiblePressRow(int row) override;
  int accessibleFocusedRow() const override { return hasFocus() ? _current : -1; }

 signals:
  // The card of article `id` was tapped or activated.
  void activated(qint64 id);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // Where each part of a card goes; measured from the card's texts and the
  // list's width, positions relative to the card's top.
  struct Texts {
    QString clock, tag, sentiment, day, title, summary, views;
    int sentimentTone = 0;  // 1 bullish, -1 bearish, 0 none
  };
  Texts texts(int row) const;
  // A card's height and those of its wrapped title and summary.
  struct RowSize {
    int height = 0, title = 0, summary = 0;
  };
  RowSize measure(int row, int width) const;
  QSize line(const QFont& font, const QString& text) const;
  int topHeight(const Texts& t) const;
  int bottomHeight(const Texts& t) const;
  int wrappedHeight(QLabel* probe, const QString& text, int width) const;
  // The cards' heights at `width`, measuring those not yet measured.
  const QList<RowSize>& heightsAt(int width) const;
  // The cards' tops at the list's width, and one past the last.
  const QList<int>& tops() const;
  void paintRow(QPainter& p, int row, int top, int height);
  static constexpr int kDotReach = 16;  // how far a dot's glow may spread beyond its disc
  const QImage& dotImage(QRgb colour, qreal dpr) const;
  void refreshMetrics();
  void ensureVisible(int row);

  QList<NewsItem> _items;
  QStringList _keys;
  // Card heights per width (a few widths are kept: a window resized back and
  // forth measures nothing again).
  mutable QHash<int, QList<RowSize>> _heights;
  mutable QList<int> _tops;  // tops at the current width
  mutable int _topsWidth = -1;
  mutable QHash<QString, QImage> _dots;
  mutable QHash<const QFont*, QHash<QString, QSize>> _lineSizes;
  int _pressed = -1;
  int _current = -1;

  // Fonts and their measures, taken once (and again when the language changes).
  struct Metrics {
    QFont clock, tag, day, title, summary, small, detail;
    int tagExtraH = 0;  // a tag's height beyond its text
    int tagExtra = 0;  // a tag's width beyond its text
    QMargins tagText;  // where a tag's text stands inside it
    QString detailText;
  } _m;
  // Labels that are never shown: wrapped texts are measured by them, so a
  // painted card stands exactly where a laid-out one would.
  std::unique_ptr<QLabel> _titleProbe, _summaryProbe;
  Clock _clock;
};

}  // namespace zr

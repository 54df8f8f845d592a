// Wrapped text limited to a number of lines, the last shown line ending in
// "…" when anything was left out.
#pragma once

#include "ui/text_styles.h"

#include <QString>
#include <QStringList>
#include <QWidget>

namespace zr {

// Wrapped text cut after `maxLines` lines, the last one ending in an
// ellipsis when anything was left out; 0 shows every line. The text is
// drawn as it is, never as markup.
class ZrClampText : public QWidget {
  Q_OBJECT
 public:
  ZrClampText(const QString& text, const ZrTextStyle& style, int maxLines, QWidget* parent = nullptr);
  QString text() const { return _text; }
  int maxLines() const { return _maxLines; }
  // Whether the text at the current width needs more lines than it may show.
  bool isCut() const;
  // The lines drawn at the current width, the last one ending in "…" when cut.
  QStringList shownLines() const;
  // The height the text takes at `width` with at most `maxLines` lines.
  static int heightFor(const QString& text, const ZrTextStyle& style, int maxLines, int width);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Laid {
    QStringList lines;
    bool cut = false;
  };
  Laid lay(int width) const;
  static Laid layText(const QString& text, const ZrTextStyle& style, int maxLines, int width);
  QString _text;
  ZrTextStyle _style;
  int _maxLines;
};

}  // namespace zr

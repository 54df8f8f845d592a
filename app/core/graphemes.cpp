/*
 * Counts and cuts text with Qt's grapheme boundary finder, which returns -1 once no boundary is
 * left.
 */
#include "core/graphemes.h"

#include <QTextBoundaryFinder>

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
    // The text holds fewer than count graphemes, so all of it is the prefix.
    if (next == -1) return text;
    end = next;
    ++n;
  }
  return text.left(end);
}

}  // namespace zr

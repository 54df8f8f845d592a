// Finds labels whose one-line text does not fit their width and is cut
// without an ellipsis (a label that elides by itself carries the property
// "elides").
#pragma once

#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

namespace zr::test {

inline QStringList clippedLabels(QWidget* root) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>()) {
    if (!l->isVisibleTo(root->window()) || l->wordWrap() || l->text().isEmpty()) continue;
    if (l->property("elides").toBool()) continue;
    QString text = l->text();
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
      QTextDocument doc;
      doc.setHtml(text);
      text = doc.toPlainText();
    }
    if (text.contains(QLatin1Char('\n'))) continue;
    const int need = l->fontMetrics().horizontalAdvance(text);
    const int have = l->contentsRect().width() - 2 * l->margin() - l->indent() * 0;
    if (need > have + 1)
      out << QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(l->objectName(), text).arg(need).arg(have);
  }
  return out;
}

}  // namespace zr::test

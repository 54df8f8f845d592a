// What a widget's tool-tip shows: the tool-tip is opened as hovering would
// open it, and the text of Qt's tool-tip label is read the way that label
// renders it (as rich text when it looks like markup).
#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

namespace zr::test {

inline QString toolTipShown(QWidget* widget) {
  if (!widget) return {};
  const QPoint at(2, 2);
  QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &event);
  QLabel* label = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) label = qobject_cast<QLabel*>(w);
  if (!label) return {};
  const QString text = label->text();
  QString shown = text;
  const Qt::TextFormat format = label->textFormat();
  if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
    QTextDocument document;
    document.setHtml(text);
    shown = document.toPlainText();
  }
  QToolTip::hideText();
  return shown;
}

}  // namespace zr::test

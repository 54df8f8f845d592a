// A label in one of the app's text styles that never interprets its text:
// server messages, names, notices and chat are shown exactly as they are,
// never as HTML. Screens show outside text with ZrLabel or setPlainText.
#pragma once

#include "ui/text_styles.h"

#include <QLabel>

namespace zr {

class ZrLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ZrLabel(const QString& text = {}, const ZrTextStyle& style = ZrText::sans(),
                   QWidget* parent = nullptr);

  void setTextStyle(const ZrTextStyle& style);
  const ZrTextStyle& textStyle() const { return _style; }

 private:
  ZrTextStyle _style;
};

// Makes an existing label show `text` as plain text.
void setPlainText(QLabel* label, const QString& text);

}  // namespace zr

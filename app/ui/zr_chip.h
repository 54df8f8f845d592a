// A quiet tag: mono text on the raised surface colour; the chip of a row of
// choices; the small tinted button of a row.
#pragma once

#include "ui/theme.h"
#include "ui/zr_text_box.h"

#include <QList>
#include <QStringList>

#include <functional>

class QPushButton;

namespace zr {

class ZrChip : public ZrTextBox {
  Q_OBJECT

 public:
  explicit ZrChip(const QString& text, const QColor& color = argb(ZrColors::textSecondary),
                  QWidget* parent = nullptr);
};

// A small rounded button: the label in `color` on the colour at 16 % with a
// border of it at half strength (transparent when outlined).
QPushButton* makeSmallButton(const QString& text, const QColor& color, bool outlined = false);
// A chip of a row of choices: tinted with the accent when selected.
QPushButton* makeChoiceChip(const QString& text, bool selected);
// A row of choice chips that are one exclusive set of radio buttons (the
// caller lays them out): chip i is named `<objectPrefix><i>`, and its turning
// on calls `chosen(i)`, so a click, the arrow keys and an assistive toggle
// act alike. The set's group belongs to `owner`.
QList<QPushButton*> makeChoiceChipSet(QWidget* owner, const QStringList& texts, int selected,
                                      const QString& objectPrefix, std::function<void(int)> chosen);
// Shows chip `selected` of such a set as the chosen one (its look and its
// checked state, set without calling back).
void showChosenChip(const QList<QPushButton*>& chips, int selected);

}  // namespace zr

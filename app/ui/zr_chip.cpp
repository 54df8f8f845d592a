/*
 * Builds the tag and the buttons of a row, with their looks written as fonts and style sheets.
 * makeChoiceChip() is the one source of a choice chip's look: makeChoiceChipSet() creates its
 * chips through it, and showChosenChip() copies from a temporary one. User input reaches the
 * caller through the toggled signal, while showChosenChip() changes the state silently.
 */
#include "ui/zr_chip.h"

#include "ui/text_styles.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QSignalBlocker>

#include <memory>

namespace zr {

namespace {
ZrTextBox::Look chipLook(const QColor& color) {
  ZrTextBox::Look look;
  look.style = ZrText::mono(12, {.color = color});
  look.background = argb(ZrColors::surface);
  look.border = Qt::transparent;
  look.radius = 4;
  look.padH = 6;
  look.padV = 2;
  return look;
}
}  // namespace

ZrChip::ZrChip(const QString& text, const QColor& color, QWidget* parent)
    : ZrTextBox(text, chipLook(color), parent) {}

QPushButton* makeSmallButton(const QString& text, const QColor& color, bool outlined) {
  auto* b = new QPushButton(text);
  b->setAccessibleName(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(ZrText::sans({.size = 12, .weight = 600}).font());
  // Style sheets get the alpha here as a whole number from 0 to 255, cut down and not rounded:
  // 0.16 becomes 40 and 0.5 becomes 127.
  auto rgba = [&color](double a) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(int(a * 255));
  };
  b->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:1px solid %3;border-radius:6px;"
                                  "padding:4px 12px;}")
                       .arg(color.name(), outlined ? QStringLiteral("transparent") : rgba(0.16), rgba(0.5)));
  return b;
}

QPushButton* makeChoiceChip(const QString& text, bool selected) {
  auto* b = new QPushButton(text);
  b->setAccessibleName(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setCheckable(true);
  b->setChecked(selected);
  b->setFont(ZrText::sans({.size = 13, .weight = selected ? 700 : 500}).font());
  // The look follows `selected` at this moment and not the button's checked state, so a later
  // toggle keeps the old colours until showChosenChip() runs.
  b->setStyleSheet(selected ? QStringLiteral("QPushButton{color:%1;background:rgba(46,92,255,46);"
                                             "border:1px solid rgba(46,92,255,110);border-radius:14px;"
                                             "padding:5px 14px;}").arg(cssColor(ZrColors::accentLight))
                            : QStringLiteral("QPushButton{color:%1;background:%2;border:1px solid "
                                             "rgba(43,46,58,128);border-radius:14px;padding:5px 14px;}"
                                             "QPushButton:hover{color:%3;}")
                                             .arg(cssColor(ZrColors::textSecondary),
                                                  cssColor(ZrColors::surface),
                                                  cssColor(ZrColors::text)));
  return b;
}

QList<QPushButton*> makeChoiceChipSet(QWidget* owner, const QStringList& texts, int selected,
                                      const QString& objectPrefix, std::function<void(int)> chosen) {
  auto* group = new QButtonGroup(owner);
  group->setExclusive(true);
  QList<QPushButton*> chips;
  for (int i = 0; i < texts.size(); ++i) {
    // The chip is already checked before the signal is connected, so the initial choice does not
    // call `chosen`.
    QPushButton* chip = makeChoiceChip(texts[i], i == selected);
    chip->setObjectName(objectPrefix + QString::number(i));
    // The group does the excluding; this flag makes Qt report a checkable button as a radio button
    // and not as a check box.
    chip->setAutoExclusive(true);
    group->addButton(chip, i);
    QObject::connect(chip, &QPushButton::toggled, owner, [chosen, i](bool on) {
      // One click toggles two chips, the old one off and the new one on; only the second is passed
      // on.
      if (on) chosen(i);
    });
    chips << chip;
  }
  return chips;
}

void showChosenChip(const QList<QPushButton*>& chips, int selected) {
  for (int i = 0; i < chips.size(); ++i) {
    QPushButton* chip = chips[i];
    const bool on = i == selected;
    // The kit's chip of that state lends its look.
    std::unique_ptr<QPushButton> look(makeChoiceChip(chip->text(), on));
    chip->setFont(look->font());
    chip->setStyleSheet(look->styleSheet());
    if (chip->isChecked() != on) {
      // Without the blocker, showing a choice would report it as a new one. With chip 0 on and
      // chip 2 wanted, chip 0 first refuses to be unchecked, since an exclusive group keeps its
      // checked button; checking chip 2 then turns it off, and the handler ignores that signal.
      const QSignalBlocker quiet(chip);
      chip->setChecked(on);
    }
  }
}

}  // namespace zr

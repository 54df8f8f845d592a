/*
 * Assembles setting rows and red action cards as a ZrCard around plain label widgets, with the
 * caller's tap handler moved into the card's options. The cards come back without a parent, so the
 * caller has to put them into a layout or otherwise own them.
 */
#include "pages/account/account_ui.h"

#include "ui/text_styles.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "ui/zr_screen_frame.h"
#include "ui/zr_elided_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace zr {

namespace {

// As tall as the row, so that centred alignment puts the glyph on the row's middle line.
QLabel* chevron() {
  auto* label = new ZrLabel(QStringLiteral("›"),
                            ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 18}));
  label->setFixedHeight(kRowHeight);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

ZrCard* makeRow(const QString& label, const QString& value, bool withChevron,
                std::function<void()> onTap) {
  auto* inner = new QWidget;
  inner->setFixedHeight(kRowHeight);
  auto* h = new QHBoxLayout(inner);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto* l = new ZrLabel(label, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
  l->setObjectName(QStringLiteral("rowLabel"));
  h->addWidget(l);
  auto* v = new ZrElidedLabel(value, ZrText::sans({.size = 14}), Qt::AlignRight);
  v->setObjectName(QStringLiteral("rowValue"));
  // Stretch 1 gives the value all the width that label and chevron leave, so a long value is the
  // part that gets shortened.
  h->addWidget(v, 1);
  if (withChevron) h->addWidget(chevron());
  ZrCard::Options options;
  options.onTap = std::move(onTap);
  auto* card = new ZrCard(inner, options);
  // The label alone names the card; the properties let label and value be read from the card
  // without searching its children.
  card->setAccessibleName(label);
  card->setProperty("rowLabel", label);
  card->setProperty("rowValue", value);
  return card;
}

ZrCard* makeRedButton(const QString& text, std::function<void()> onTap) {
  auto* label = new ZrLabel(text, ZrText::sans({.color = argb(ZrColors::down), .size = 14,
                                                .weight = 600}));
  label->setAlignment(Qt::AlignCenter);
  ZrCard::Options options;
  options.padding = QMargins(14, 13, 14, 13);
  options.color = withOpacity(ZrColors::down, 0.10);
  options.borderColor = withOpacity(ZrColors::down, 0.35);
  options.onTap = std::move(onTap);
  auto* card = new ZrCard(label, options);
  card->setAccessibleName(text);
  return card;
}

}  // namespace zr

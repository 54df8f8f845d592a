/*
 * Builds a self-contained panel with an error text over a retry button, and keeps no state: the
 * caller's callback moves into the button and runs on each tap.
 */
#include "pages/account/load_error_view.h"

#include "core/tr.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"

#include <QVBoxLayout>

namespace zr {

QWidget* makeLoadError(const QString& message, std::function<void()> onRetry) {
  // The panel has no parent yet, so the caller has to place it in a layout or delete it.
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("loadError"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(24, 24, 24, 24);
  v->setSpacing(14);
  // Together with the equal stretch at the end, this centres the text and button vertically.
  v->addStretch(1);
  auto* text = new ZrLabel(message, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}));
  text->setObjectName(QStringLiteral("loadErrorText"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  v->addWidget(text);
  const QString retryText = zr::tr(QStringLiteral("common_retry"));
  auto* label = new ZrLabel(retryText, ZrText::sans({.color = argb(ZrColors::textOnFill), .size = 14,
                                                     .weight = 600}));
  label->setAlignment(Qt::AlignCenter);
  ZrCard::Options options;
  options.padding = QMargins(28, 10, 28, 10);
  options.color = argb(ZrColors::accent);
  options.borderColor = Qt::transparent;
  // onRetry is empty after this move and must not be used further down.
  options.onTap = std::move(onRetry);
  auto* retry = new ZrCard(label, options);
  retry->setObjectName(QStringLiteral("retryButton"));
  retry->setAccessibleName(retryText);
  v->addWidget(retry, 0, Qt::AlignHCenter);
  v->addStretch(1);
  return box;
}

}  // namespace zr

#include "ui/zr_states.h"

#include "core/tr.h"
#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"
#include "ui/zr_spinner.h"

#include <QObject>
#include <QPushButton>
#include <QVBoxLayout>

namespace zr {

QWidget* centredSpinner(const QString& objectName) {
  auto* box = new QWidget;
  box->setObjectName(objectName);
  auto* v = new QVBoxLayout(box);
  v->addStretch(1);
  v->addWidget(new ZrSpinner(28), 0, Qt::AlignHCenter);
  v->addStretch(1);
  return box;
}


QWidget* makeCentredText(const QString& text, const QString& objectName, int topOffset) {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(24, 0, 24, 0);
  auto* label = new ZrLabel(text, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}), box);
  label->setObjectName(objectName);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  // An offset of 0 counts as given and puts the text at the very top; a negative one, such as the
  // default -1, centres it between two equal stretches.
  if (topOffset >= 0) {
    col->addSpacing(topOffset);
    col->addWidget(label);
    col->addStretch(1);
  } else {
    col->addStretch(1);
    col->addWidget(label);
    col->addStretch(1);
  }
  return box;
}

// Adding glyph to the layout makes box its parent, so it is deleted with the box and must not be
// shared between views. topGap is the layout's top margin.
QWidget* makeEmptyState(QWidget* glyph, const QString& text, int topGap) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("emptyState"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(24, topGap, 24, 24);
  v->setSpacing(12);
  v->addWidget(glyph, 0, Qt::AlignHCenter);
  auto* label = new ZrLabel(text, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
  label->setObjectName(QStringLiteral("emptyText"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  v->addWidget(label);
  return box;
}

QWidget* makeFailureView(const QString& text, const QString& buttonText,
                         std::function<void()> onRetry) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("failure"));
  auto* v = new QVBoxLayout(box);
  v->addStretch(1);
  auto* label = new ZrLabel(text, ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 14}));
  label->setObjectName(QStringLiteral("failureText"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  v->addWidget(label);
  auto* button = new QPushButton(buttonText);
  button->setObjectName(QStringLiteral("retryButton"));
  button->setAccessibleName(buttonText);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(ZrText::sans({.size = 14, .weight = 600}).font());
  button->setStyleSheet(QStringLiteral(
      "QPushButton{color:#FFFFFF;background:#2E5CFF;border:none;border-radius:8px;"
      "padding:8px 20px;}"));
  // The lambda holds its own copy of onRetry, and box as context ends the connection when the view
  // is destroyed. onRetry must hold a callable, since calling an empty std::function throws.
  QObject::connect(button, &QPushButton::clicked, box, [onRetry] { onRetry(); });
  v->addSpacing(12);
  v->addWidget(button, 0, Qt::AlignHCenter);
  v->addStretch(1);
  return box;
}

QWidget* makeLeftOutNotice() {
  auto* label = new ZrLabel(QString(), ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
  label->setObjectName(QStringLiteral("leftOutNotice"));
  // Without this, a label guesses the format from its text and could read markup in a translation.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setContentsMargins(0, 4, 0, 4);
  // An explicit hide also keeps the label hidden when its parent is shown later; only show()
  // brings it back.
  label->hide();
  return label;
}

void setLeftOut(QWidget* notice, qsizetype shown, qsizetype total) {
  // The cast gives null for a null notice or a widget that is not a QLabel, and the call then does
  // nothing.
  auto* label = qobject_cast<QLabel*>(notice);
  if (!label) return;
  // With 50 shown of 50 nothing was left out, so the label is hidden. With 50 of 120 the
  // placeholders become 50 and 120 and the label appears.
  if (total <= shown) {
    label->hide();
    return;
  }
  const QString text = zr::tr(QStringLiteral("list_left_out"))
                           .replace(QStringLiteral("{shown}"), QString::number(shown))
                           .replace(QStringLiteral("{total}"), QString::number(total));
  label->setText(text);
  label->setAccessibleName(text);
  label->show();
}

}  // namespace zr

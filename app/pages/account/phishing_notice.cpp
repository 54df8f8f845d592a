/*
 * Shows a tinted box with a shield icon and one line of text telling the user what a genuine
 * e-mail carries. The constructor builds the row and runs refresh() once. After that AuthStore and
 * L10n changes run it again, so the text follows both the code and the language.
 */
#include "pages/account/phishing_notice.h"

#include "core/l10n.h"
#include "ui/theme.h"
#include "core/tr.h"
#include "ui/zr_label.h"
#include "services/account/auth_store.h"
#include "pages/account/auth_form.h"

#include <QHBoxLayout>
#include <QPainter>

namespace zr {

namespace {
// The notice's green is fixed: it does not follow the up/down colour choice.

class ShieldView : public QWidget {
 public:
  explicit ShieldView(QWidget* parent) : QWidget(parent) { setFixedSize(15, 15); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintLineIcon(p, LineIcon::Shield, QRectF(rect()), argb(ZrColors::up));
  }
};
}  // namespace

PhishingNotice::PhishingNotice(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  // The top margin includes kGapAbove because the gap is part of this widget: the text starts at
  // 10 + 10 = 20, while paintEvent draws the box from 10 down.
  row->setContentsMargins(12, kGapAbove + 10, 12, 10);
  row->setSpacing(8);
  _icon = new ShieldView(this);
  _label = new ZrLabel({}, ZrText::sans({.color = argb(ZrColors::textSecondary), .height = 1.5, .size = 12}),
                       this);
  _label->setWordWrap(true);
  row->addWidget(_icon, 0, Qt::AlignTop);
  row->addWidget(_label, 1);
  connect(&AuthStore::instance(), &AuthStore::changed, this, &PhishingNotice::refresh);
  connect(&L10n::instance(), &L10n::changed, this, &PhishingNotice::refresh);
  refresh();
}

QString PhishingNotice::textFor(const std::optional<QString>& code) {
  // A missing code and an empty one both give the generic sentence.
  if (code && !code->isEmpty())
    return zr::tr(QStringLiteral("phish_notice_code")).replace(QStringLiteral("{code}"), *code);
  return zr::tr(QStringLiteral("phish_notice_generic"));
}

void PhishingNotice::refresh() {
  const QString text = textFor(AuthStore::instance().antiPhishingCode());
  setPlainText(_label, text);
  setAccessibleName(text);
}

void PhishingNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withOpacity(ZrColors::up, 0.28), 1));
  p.setBrush(withOpacity(ZrColors::up, 0.07));
  // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it inside the
  // widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, kGapAbove + 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace zr

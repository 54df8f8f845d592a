/*
 * Shows one tappable card per supported language and keeps no selection of its own: the current
 * code is read from L10n each time the cards are built. A tap only hands the card's code to L10n.
 * The page listens for L10n's changed signal, and rebuild() then replaces all the cards, so the
 * highlight, the title and the focus follow the language in force and not the tap itself.
 */
#include "pages/account/language_page.h"

#include "core/l10n.h"
#include "core/lang.h"
#include "ui/text_styles.h"
#include "core/tr.h"
#include "ui/zr_card.h"
#include "ui/zr_label.h"
#include "frame/routes.h"
#include "ui/zr_screen_frame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zr {

LanguagePage::LanguagePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LanguagePage"));
  QVBoxLayout* body = buildScreenFrame(this, zr::tr(QStringLiteral("language_select")));
  QVBoxLayout* list = nullptr;
  body->addWidget(makeScrollList(QMargins(14, 16, 14, 24), &list), 1);
  _list = list;
  // The stretch stays last and takes the spare height, which keeps the cards at the top. rebuild()
  // inserts its container at index 0, ahead of it.
  _list->addStretch(1);
  connect(&L10n::instance(), &L10n::changed, this, &LanguagePage::rebuild);
  rebuild();
}

void LanguagePage::rebuild() {
  // The list is made anew in the new language: the keyboard stays on the
  // language just chosen.
  const bool hadFocus = _content && _content->isAncestorOf(QApplication::focusWidget());
  if (_content) {
    _list->removeWidget(_content);
    // A rebuild may be running inside the tap handler of one of these cards, so they can't be
    // deleted here and now. Hiding them keeps the old list off the screen until the event loop
    // deletes it.
    _content->hide();
    _content->deleteLater();
  }
  // Made without a parent; inserting it into _list at the end gives it one.
  _content = new QWidget;
  auto* v = new QVBoxLayout(_content);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  // The title is in the language just chosen too.
  if (auto* title = findChild<QLabel*>(QStringLiteral("appBarTitle")))
    title->setText(zr::tr(QStringLiteral("language_select")));
  setAccessibleName(zr::tr(QStringLiteral("language_select")));
  const QString current = L10n::instance().current();
  for (const Lang& lang : supportedLangs()) {
    const bool selected = lang.code == current;
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(14);
    auto* flag = new ZrLabel(lang.flag, ZrText::sans({.size = 26}));
    flag->setObjectName(QStringLiteral("flag"));
    h->addWidget(flag);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* native = new ZrLabel(lang.nativeName,
                               ZrText::sans({.color = Qt::white, .size = 15,
                                             .weight = selected ? 700 : 500}));
    native->setObjectName(QStringLiteral("nativeName"));
    names->addWidget(native);
    // A language whose two names are the same gets a single line instead of the same word twice.
    if (lang.englishName != lang.nativeName) {
      auto* english = new ZrLabel(lang.englishName,
                                  ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 12}));
      english->setObjectName(QStringLiteral("englishName"));
      names->addWidget(english);
    }
    h->addLayout(names, 1);
    if (selected) {
      auto* check = new ZrLabel(QStringLiteral("✓"), ZrText::sans({.color = argb(ZrColors::primary),
                                                                   .size = 20, .weight = 700}));
      check->setObjectName(QStringLiteral("checkMark"));
      h->addWidget(check);
    }
    ZrCard::Options o;
    if (selected) {
      o.color = withOpacity(ZrColors::accent, 0.15);
      o.borderColor = withOpacity(ZrColors::primary, 0.6);
    }
    // The handler outlives this loop, so it captures its own copy of the code and not the
    // reference lang.
    const QString code = lang.code;
    o.onTap = [code] { L10n::instance().setCode(code); };
    o.chosen = selected;
    auto* card = new ZrCard(inner, o);
    card->setObjectName(QStringLiteral("lang_") + lang.code);
    card->setAccessibleName(lang.nativeName);
    card->setProperty("current", selected);
    v->addWidget(card);
  }
  _list->insertWidget(0, _content);
  if (hadFocus)
    if (auto* chosen = _content->findChild<QWidget*>(QStringLiteral("lang_") + current)) chosen->setFocus();
  // Sent last, when the new cards are in place and the focus has been moved.
  emit rebuilt();
}

void registerLanguagePage() {
  Routes::registerScreen(QStringLiteral("LanguagePage"),
                         [](const QVariant&) -> QWidget* { return new LanguagePage; });
}

}  // namespace zr

/*
 * Shows a fetched HTML document on a page that stacks three views: a busy ring, an error text and
 * a text browser. The constructor builds them and starts _load(), which either stores the HTML or
 * marks the failure, then lets showState() pick the view. The state is worked out from those two
 * members and not kept separately. A page object loads once, so another attempt needs a new page.
 */
#include "pages/account/legal_page.h"

#include "frame/routes.h"

#include "services/account/legal_api.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "core/tr.h"
#include "ui/zr_label.h"
#include "pages/account/auth_form.h"

#include <QImage>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QTextBrowser>


namespace zr {

InertTextBrowser::InertTextBrowser(QWidget* parent) : QTextBrowser(parent) {
  // With this off, a click on a link doesn't make the browser replace the document with the link's
  // target.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setViewportMargins(16, 8, 16, 32);
  setAutoFillBackground(true);
}

QVariant InertTextBrowser::loadResource(int type, const QUrl& name) {
  // Recorded before the type is looked at, so images and other resources are both listed.
  _requested << name;
  // An image the document names is left blank rather than drawn as broken.
  if (type == QTextDocument::ImageResource) {
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
  }
  // The base class is not called, so its own search for the resource never runs.
  return {};
}

// ---------------------------------------------------------------------------

LegalPage::LegalPage(QString name, QWidget* parent) : QWidget(parent), _name(std::move(name)) {
  setObjectName(QStringLiteral("LegalPage"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, argb(ZrColors::background));
  pal.setColor(QPalette::Base, argb(ZrColors::background));
  pal.setColor(QPalette::Text, argb(ZrColors::text));
  setPalette(pal);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  QString title = _title();
  // Titles may carry these marks for use within a sentence; a title bar reads better without them,
  // so 《Terms》 becomes Terms.
  title.remove(QChar(0x300A)).remove(QChar(0x300B));  // 《 》
  _bar = new TitleBar(this, title, this);
  col->addWidget(_bar);

  _stack = new QStackedWidget(this);
  auto* loading = new QWidget(_stack);
  auto* l = new QVBoxLayout(loading);
  _ring = new BusyRing(22, argb(ZrColors::accentLight), loading);
  l->addWidget(_ring, 0, Qt::AlignCenter);
  auto* failed = new QWidget(_stack);
  auto* f = new QVBoxLayout(failed);
  _failedLabel = new ZrLabel(zr::tr(QStringLiteral("login_err_network")),
                             ZrText::sans({.color = argb(ZrColors::textSecondary), .size = 13}), failed);
  _failedLabel->setAlignment(Qt::AlignCenter);
  f->addWidget(_failedLabel, 0, Qt::AlignCenter);
  _browser = new InertTextBrowser(_stack);
  _browser->setFrameShape(QFrame::NoFrame);
  _browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _browser->setPalette(pal);
  _browser->setAccessibleName(title);
  _browser->viewport()->setAutoFillBackground(true);
  _browser->document()->setDocumentMargin(0);
  // Qt applies a default style sheet only to HTML set after it, so this has to come before _load()
  // calls setHtml().
  _browser->document()->setDefaultStyleSheet(documentStyleSheet());
  _browser->setFont(ZrText::sans({.size = 14}).font());
  // The order of these three calls fixes the indexes 0, 1 and 2 that showState() uses.
  _stack->addWidget(loading);
  _stack->addWidget(failed);
  _stack->addWidget(_browser);
  col->addWidget(_stack, 1);
  showState();
  (void)_load();
}

void LegalPage::open(QWidget*, const QString& name) {
  if (Navigator* nav = Navigator::instance()) (void)nav->push(new LegalPage(name));
}

QString LegalPage::_title() const {
  // Any name but "privacy" gets the terms title, while _load() passes the name on unchanged.
  return zr::tr(_name == QStringLiteral("privacy") ? QStringLiteral("login_privacy")
                                                   : QStringLiteral("login_terms"));
}

LegalPage::State LegalPage::state() const {
  // The test is whether a text arrived, not whether it has content: an empty document still counts
  // as loaded.
  if (_html) return State::Loaded;
  return _failed ? State::Failed : State::Loading;
}

QString LegalPage::documentStyleSheet() {
  // %2 appears several times and is filled everywhere by the one call to arg(), which takes the
  // four colours in the order %1 to %4.
  return QStringLiteral(
      "body { margin: 0; padding: 0; background-color: %1; color: %2;"
      " font-size: 14px; line-height: 170%; }"
      "h1 { font-size: 20px; font-weight: bold; color: %2; text-align: center; }"
      "h2 { font-size: 16px; font-weight: 600; color: %2; margin-top: 20px; margin-bottom: 6px; }"
      "h3 { font-size: 14px; font-weight: 600; color: %2; }"
      "a { color: %3; }"
      "em { color: %4; }")
      .arg(cssColor(ZrColors::background),
           cssColor(ZrColors::text),
           cssColor(ZrColors::primary),
           cssColor(ZrColors::textSecondary));
}

void LegalPage::showState() {
  switch (state()) {
    case State::Loading: _stack->setCurrentIndex(0); break;
    case State::Failed: _stack->setCurrentIndex(1); break;
    case State::Loaded: _stack->setCurrentIndex(2); break;
  }
}

QCoro::Task<void> LegalPage::_load() {
  // The page may be closed while the fetch is pending. The weak pointer then reads null, and the
  // coroutine ends without touching a member.
  QPointer<LegalPage> self = this;
  const std::optional<QString> text = co_await LegalApi::fetch(_name);
  if (!self) co_return;
  if (text) {
    _html = *text;
    _browser->setHtml(*text);
  } else {
    _failed = true;
  }
  showState();
}

}  // namespace zr

namespace zr {

void registerLegalPage() {
  Routes::registerScreen(QStringLiteral("LegalPage"), [](const QVariant& argument) -> QWidget* {
    return new LegalPage(argument.toString());
  });
}

}  // namespace zr

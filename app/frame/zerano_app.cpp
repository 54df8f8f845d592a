#include "frame/zerano_app.h"

#include "frame/adaptive_shell.h"
#include "frame/desktop_shell.h"
#include "frame/shell_wiring.h"
#include "core/color_pref.h"
#include "core/first_frame.h"
#include "core/l10n.h"
#include "ui/theme.h"
#include "ui/zr_accessible_events.h"
#include "frame/mobile_shell.h"
#include "frame/routes.h"
#include "pages/call/app_call_bridge.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <QLocale>
#include <algorithm>
#include <utility>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QGuiApplication>

namespace zr {

QLocale _zrLocale(const QString& code) {
  const QStringList parts = code.split(QLatin1Char('-'));
  if (parts.size() == 2) return QLocale(parts[0] + QLatin1Char('_') + parts[1]);
  return QLocale(parts.value(0));
}

QString currentShellKey() {
  return L10n::instance().current() + QLatin1Char('|') +
         (ColorPref::instance().redUp() ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace {

// The toolkit's own texts (standard dialogs and fields) in the app's language.
void loadToolkitTranslations(const QString& code) {
  static QTranslator* translator = nullptr;
  if (translator) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
    translator = nullptr;
  }
  auto* next = new QTranslator;
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (next->load(_zrLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
    QCoreApplication::installTranslator(next);
    translator = next;
  } else {
    delete next;
  }
}

// What a screen is called: its accessible name, else the title in its bar.
QString screenTitle(QWidget* screen) {
  if (!screen->accessibleName().isEmpty()) return screen->accessibleName();
  for (const char* name : {"appBarTitle", "HeaderTitle"})  // a screen's bar, a shell's header
    for (QLabel* title : screen->findChildren<QLabel*>(QLatin1String(name)))
      if (title->isVisibleTo(screen) && !title->text().isEmpty()) return title->text();
  return {};
}

}  // namespace

void installCallFeature() { installAppCallBridge(); }

ZeranoApp* createZeranoApp(QWidget* parent) {
  zrAccessibleGuard();
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    applyZrTheme(*app, buildZrTheme());
  auto* root = new ZeranoApp(
      [](const QString& key) -> QWidget* {
        return new AdaptiveShell(true, [key] { return new ZrShell(key); }, key);
      },
      &currentShellKey, parent);
  auto refresh = [root] {
    loadToolkitTranslations(L10n::instance().current());
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tidewell"));
    root->rebuild();
  };
  QObject::connect(&L10n::instance(), &L10n::changed, root, refresh);
  QObject::connect(&ColorPref::instance(), &ColorPref::changed, root, refresh);
  loadToolkitTranslations(L10n::instance().current());
  return root;
}

ZeranoApp::ZeranoApp(ShellFactory shellFactory, KeyFunction shellKey, QWidget* parent)
    : QWidget(parent), _shellFactory(std::move(shellFactory)), _keyFunction(std::move(shellKey)) {
  setObjectName(QStringLiteral("ZeranoApp"));
  setWindowTitle(QStringLiteral("Tidewell"));
  firstFrame::hold();
  _holdsFirstFrame = true;
  // The shell covers this view, which then gets no paint of its own: the
  // first paint of any widget inside it tells that the frame is drawn.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _stack = new QStackedWidget(this);
  layout->addWidget(_stack);
  Navigator::install(this);
  rebuild();
}

ZeranoApp::~ZeranoApp() {
  if (Navigator::instance() == this) Navigator::install(nullptr);
  std::vector<Entry> entries;
  entries.swap(_entries);
  // Screens already closed but not yet deleted live on in the stack too.
  for (QObject* child : _stack->children()) disconnect(child, nullptr, this, nullptr);
  delete _stack;
  _stack = nullptr;
  for (auto& e : entries) e.result.complete();
  // Closed before its first frame: what waited for it runs now, with the
  // screens of this view gone.
  _endFirstFrameHold();
}

bool ZeranoApp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && _holdsFirstFrame && watched->isWidgetType() &&
      (watched == this || isAncestorOf(static_cast<QWidget*>(watched)))) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    // The frame goes to the display once every widget of it is painted: the
    // waiting work runs right after, on the next turn of the event loop.
    QMetaObject::invokeMethod(this, [this] { _endFirstFrameHold(); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void ZeranoApp::_endFirstFrameHold() {
  if (!std::exchange(_holdsFirstFrame, false)) return;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  firstFrame::release();
}

void ZeranoApp::rebuild() {
  QLocale::setDefault(_zrLocale(_keyFunction().section(QLatin1Char('|'), 0, 0)));
  const QString key = _keyFunction();
  if (_shell && key == _key) return;
  _key = key;
  QWidget* next = _shellFactory(key);
  if (_shell) {
    // The old shell stops its wiring now; it is deleted once control is
    // back in the event loop (the change may come from inside it).
    for (ShellWiring* w : _shell->findChildren<ShellWiring*>()) w->close();
    _stack->removeWidget(_shell);
    _shell->hide();
    _shell->deleteLater();
  }
  _shell = next;
  _stack->insertWidget(0, next);
  showTop();
  emit shellReplaced();
}

QList<QWidget*> ZeranoApp::screens() const {
  QList<QWidget*> out;
  for (const auto& e : _entries)
    if (e.screen) out << e.screen.data();
  return out;
}

bool ZeranoApp::holds(const QWidget* screen) const {
  for (const auto& e : _entries)
    if (e.screen && e.screen.data() == screen) return true;
  return false;
}

QWidget* ZeranoApp::topScreen() const {
  for (auto it = _entries.rbegin(); it != _entries.rend(); ++it)
    if (it->screen) return it->screen;
  return nullptr;
}

void ZeranoApp::keyPressEvent(QKeyEvent* event) {
  QWidget* top = topScreen();
  if (top && (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Back))) {
    pop(top);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ZeranoApp::showTop(QWidget* focus) {
  QWidget* top = topScreen();
  QWidget* current = top ? top : _shell.data();
  const bool changed = _shown != current;
  const bool previous = !_shown.isNull();
  _shown = current;
  _stack->setCurrentWidget(current);
  if (!current) return;
  // Focus goes to the screen's first control (a screen that has none holds
  // it itself), and the screen says which it is.
  // Back on the shell (after signing in, say): the page it shows.
  if (changed && (top || previous)) zrAnnounce(current, screenTitle(current));
  QWidget* first = current;
  // A screen that put focus on one of its fields keeps it there.
  if (!focus) focus = current->focusWidget();
  if (focus && current->isAncestorOf(focus) && focus->isVisibleTo(current) && focus->isEnabled()) {
    focus->setFocus(Qt::OtherFocusReason);
    return;
  }
  for (QWidget* w = current->nextInFocusChain(); w && w != current; w = w->nextInFocusChain()) {
    if (current->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(current) &&
        w->isEnabled()) {
      first = w;
      break;
    }
  }
  first->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<QVariant> ZeranoApp::pushNamed(QString route, QVariant argument) {
  QWidget* page = Routes::buildRoute(route, argument);
  if (!page) co_return QVariant();
  page->setProperty("routeName", route);
  page->setProperty("routeArgument", argument);
  const QVariant result = co_await push(page);
  co_return result;
}

QCoro::Task<QVariant> ZeranoApp::push(QWidget* screen) {
  Completer result;
  _entries.push_back({screen, result, QApplication::focusWidget()});
  _stack->addWidget(screen);
  // A screen that deletes itself closes without a result.
  connect(screen, &QObject::destroyed, this, [this, result] {
    result.complete();
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [](const Entry& e) { return e.screen.isNull(); }),
                   _entries.end());
    showTop();
    emit screensChanged();
  });
  showTop();
  emit screensChanged();
  const QVariant value = co_await result.wait();
  co_return value;
}

void ZeranoApp::pop(QWidget* screen, QVariant result) {
  // The entry the widget belongs to: itself or one of its ancestors.
  for (auto it = _entries.end(); it != _entries.begin();) {
    --it;
    QWidget* s = it->screen;
    if (!s || !(s == screen || s->isAncestorOf(screen))) continue;
    Completer done = it->result;
    QPointer<QWidget> back = it->returnFocus;
    _entries.erase(it);
    disconnect(s, nullptr, this, nullptr);
    _stack->removeWidget(s);
    s->deleteLater();
    showTop(back);
    emit screensChanged();
    done.complete(result);
    return;
  }
}

void ZeranoApp::popToRoot() {
  std::vector<Entry> entries;
  entries.swap(_entries);
  for (auto& e : entries) {
    if (e.screen) {
      disconnect(e.screen, nullptr, this, nullptr);
      _stack->removeWidget(e.screen);
      e.screen->deleteLater();
    }
  }
  showTop();
  emit screensChanged();
  for (auto& e : entries) e.result.complete();
}

}  // namespace zr

#include "frame/call_media_warmup.h"

#include "services/account/auth_store.h"
#include "services/call/call_service.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zr {

namespace {

class CallMediaWarmup : public QObject {
 public:
  explicit CallMediaWarmup(QWidget* view) : QObject(view), _view(view) {
    connect(&AuthStore::instance(), &AuthStore::changed, this, &CallMediaWarmup::_check);
    _check();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A top-level window draws its frame on an update request.
    if (event->type() == QEvent::UpdateRequest && _waitingForFrame) {
      _waitingForFrame = false;
      watched->removeEventFilter(this);
      _waitForIdle();
    }
    return false;
  }

 private:
  void _check() {
    if (_asked || _waitingForFrame || _waitingForIdle || !AuthStore::instance().isLoggedIn()) return;
    QWidget* window = _view ? _view->window() : nullptr;
    if (!window) return;
    // The screen shown for this user is drawn first (a hidden window, once
    // it is shown).
    _waitingForFrame = true;
    window->installEventFilter(this);
    if (window->isVisible()) window->update();
  }

  void _waitForIdle() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher) {
      _ask();
      return;
    }
    _waitingForIdle = true;
    _idle = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { _idleNow(); });
    // An event loop that never waits (a busy window, a test driver polling
    // events) asks a little later all the same.
    QTimer::singleShot(kLatestMs, this, [this] { _idleNow(); });
  }

  void _idleNow() {
    if (!_waitingForIdle) return;
    disconnect(_idle);
    _waitingForIdle = false;
    _ask();
  }

  static constexpr int kLatestMs = 1000;

  void _ask() {
    if (_asked || !AuthStore::instance().isLoggedIn()) return;
    _asked = true;
    disconnect(&AuthStore::instance(), nullptr, this, nullptr);
    CallService::instance().prepareMedia();
  }

  QPointer<QWidget> _view;
  QMetaObject::Connection _idle;
  bool _waitingForFrame = false;
  bool _waitingForIdle = false;
  bool _asked = false;
};

}  // namespace

void prepareCallMediaWhenIdle(QWidget* view) {
  if (!view) return;
  new CallMediaWarmup(view);
}

}  // namespace zr

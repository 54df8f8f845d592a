/*
 * Builds a modal dialog and lets a coroutine wait for its result code. Buttons call done() with
 * their code, which emits finished; the awaiter inside ask() stores that code and resumes the
 * coroutine. If the dialog is destroyed first, the awaiter resumes with the initial 0 instead.
 * ask() then deletes the dialog if it still exists, so a caller must not use it after the result.
 */
#include "ui/zr_dialog.h"

#include "ui/text_styles.h"
#include "ui/theme.h"
#include "ui/zr_label.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <coroutine>
#include <memory>

namespace zr {

ZrDialog::ZrDialog(QWidget* parent, const QString& title) : QDialog(parent) {
  setModal(true);
  setWindowTitle(title);
  setMinimumWidth(340);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 22, 24, 14);
  v->setSpacing(0);
  auto* t = new ZrLabel(title, ZrText::sans({.size = 18, .weight = 600}), this);
  t->setObjectName(QStringLiteral("dialogTitle"));
  v->addWidget(t);
  v->addSpacing(16);
  _body = new QVBoxLayout;
  _body->setSpacing(0);
  v->addLayout(_body);
  v->addSpacing(18);
  _buttons = new QWidget(this);
  auto* h = new QHBoxLayout(_buttons);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  // The stretch comes first, so buttons added later gather at the right edge in the order of the
  // addButton() calls.
  h->addStretch(1);
  v->addWidget(_buttons);
}

QAbstractButton* ZrDialog::addButton(const QString& text, int result, bool danger) {
  auto* b = new QPushButton(text, _buttons);
  b->setAccessibleName(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  b->setFont(ZrText::sans({.size = 14, .weight = 600}).font());
  const QString colour = danger ? QStringLiteral("#FF6363") : QStringLiteral("#82A4FF");
  b->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:8px 12px;}"
                                  "QPushButton:hover{background:rgba(255,255,255,12);"
                                  "border-radius:8px;}")
                       .arg(colour));
  // A button given 0 cannot be told apart from a dismissal, because QDialog's rejected code is
  // also 0.
  connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
  _buttons->layout()->addWidget(b);
  return b;
}

void ZrDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), argb(ZrColors::surface));
}

namespace {

// The result of an open dialog: its `finished` code, or 0 when the dialog is
// destroyed first (its page went away). After a destruction the waiting
// coroutine resumes from the event loop, once whatever destroyed the dialog
// has finished, so its guards see the owners as gone.
class DialogResult {
 public:
  explicit DialogResult(QDialog* dialog) : _dialog(dialog) {}

  // With no dialog there is nothing to wait for, so the coroutine goes on at once with 0.
  bool await_ready() const noexcept { return !_dialog; }

  void await_suspend(std::coroutine_handle<> waiting) {
    // Shared by both handlers and the delayed resume, so it outlives whichever connection is cut
    // first.
    auto wait = std::make_shared<Wait>();
    wait->waiting = waiting;
    wait->finished = QObject::connect(_dialog, &QDialog::finished, [this, wait](int result) {
      // A coroutine may be resumed only once per suspension, so the first ending cuts both
      // connections and a later one returns here.
      if (!wait->end()) return;
      _result = result;
      wait->waiting.resume();
    });
    wait->destroyed = QObject::connect(_dialog, &QObject::destroyed, [wait] {
      if (!wait->end()) return;
      QTimer::singleShot(0, QCoreApplication::instance(), [wait] { wait->waiting.resume(); });
    });
  }

  int await_resume() const noexcept { return _result; }

 private:
  struct Wait {
    std::coroutine_handle<> waiting;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;
    bool over = false;
    // True for the first of the two endings only.
    bool end() {
      if (over) return false;
      over = true;
      QObject::disconnect(finished);
      QObject::disconnect(destroyed);
      return true;
    }
  };

  QPointer<QDialog> _dialog;
  int _result = 0;
};

}  // namespace

QCoro::Task<int> ZrDialog::ask(QDialog* dialog) {
  QPointer<QDialog> d = dialog;
  if (!d) co_return 0;
  d->open();
  // open() returns without waiting for the user, and this local lives in the coroutine frame, so
  // the handler's captured `this` stays valid while suspended.
  DialogResult result(d.data());
  const int code = co_await result;
  // Still set after a normal finish. Deletion is deferred because the code may be running inside
  // the dialog's own finished signal.
  if (d) d->deleteLater();
  co_return code;
}

}  // namespace zr

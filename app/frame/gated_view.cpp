/*
 * Swaps between a screen and a login prompt as the session token comes and goes; each swap builds
 * fresh content, so the screen's state does not survive a logout.
 */
#include "frame/gated_view.h"

#include "services/account/auth_store.h"
#include "ui/login_gate.h"

#include <QVBoxLayout>

namespace zr {

GatedView::GatedView(std::function<QWidget*()> factory, QString gateName, QWidget* parent)
    : QWidget(parent), _factory(std::move(factory)), _gateName(std::move(gateName)) {
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
  connect(&AuthStore::instance(), &AuthStore::changed, this, &GatedView::refresh);
  refresh();
}

void GatedView::refresh() {
  const bool gated = !AuthStore::instance().token().has_value();
  // A change that leaves the token's presence as it was keeps the shown widget; _built lets the
  // first call through.
  if (_built && gated == _gated) return;
  _built = true;
  _gated = gated;
  if (_content) {
    // Deleted on the next turn: the change may come from inside it.
    _layout->removeWidget(_content);
    _content->hide();
    _content->setParent(nullptr);
    _content->deleteLater();
  }
  QWidget* next = gated ? new LoginGate(_gateName) : _factory();
  _content = next;
  _layout->addWidget(next);
  next->show();
}

}  // namespace zr

#include "ui/shell_page.h"

#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace zr {

namespace {

constexpr const char* kAreaProperty = "zrShellPageArea";

class ShellPartsWatcher : public QObject {
 public:
  ShellPartsWatcher(QWidget* page, const QList<QWidget*>& parts) : QObject(page), _page(page) {
    for (QWidget* p : parts) _parts << QPointer<QWidget>(p);
    page->installEventFilter(this);
    apply();
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == _page && (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)) apply();
    return false;
  }

 private:
  void apply() {
    const bool inShell = inShellPageArea(_page);
    for (const QPointer<QWidget>& p : std::as_const(_parts))
      if (p && p->isHidden() != inShell) p->setVisible(!inShell);
  }

  QWidget* _page;
  QList<QPointer<QWidget>> _parts;
};

}  // namespace

void markShellPageArea(QWidget* area) { area->setProperty(kAreaProperty, true); }

bool inShellPageArea(const QWidget* page) {
  for (const QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget())
    if (w->property(kAreaProperty).toBool()) return true;
  return false;
}

void hideInShellPageArea(QWidget* page, const QList<QWidget*>& parts) { new ShellPartsWatcher(page, parts); }

}  // namespace zr

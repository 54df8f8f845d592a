/*
 * Marks a widget with a dynamic property and finds the mark by walking up the parents. A watcher
 * owned by the page repeats that walk at each reparenting or show and switches the listed parts,
 * then their bar, to match.
 */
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
  ShellPartsWatcher(QWidget* page, const QList<QWidget*>& parts, QWidget* bar)
      : QObject(page), _page(page), _bar(bar) {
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
    // isHidden reads the widget's own flag, so the comparison also holds while the page itself is
    // not on screen.
    for (const QPointer<QWidget>& p : std::as_const(_parts))
      if (p && p->isHidden() != inShell) p->setVisible(!inShell);
    if (!_bar) return;
    bool others = false;
    // Runs after the parts are switched: a bar holding only a title and an arrow has no unhidden
    // child left here and goes too.
    for (QObject* child : _bar->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (w && !w->isHidden() && !w->isWindow()) others = true;
    }
    const bool hide = inShell && !others;
    if (_bar->isHidden() != hide) _bar->setVisible(!hide);
  }

  QWidget* _page;
  QPointer<QWidget> _bar;
  QList<QPointer<QWidget>> _parts;
};

}  // namespace

void markShellPageArea(QWidget* area) { area->setProperty(kAreaProperty, true); }

bool inShellPageArea(const QWidget* page) {
  // Starts at the parent, so the marked area does not count as inside itself.
  for (const QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget())
    if (w->property(kAreaProperty).toBool()) return true;
  return false;
}

void hideInShellPageArea(QWidget* page, const QList<QWidget*>& parts, QWidget* bar) {
  new ShellPartsWatcher(page, parts, bar);
}

}  // namespace zr

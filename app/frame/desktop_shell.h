// The desktop frame: a 220-pixel sidebar of grouped entries beside the page
// area, with the shell wiring both shells carry.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <utility>
#include <vector>

class QVBoxLayout;

namespace zr {

class ShellWiring;
class ZrLabel;

// One sidebar entry.
struct _NavItem {
  QString id;
  QString label;  // looked up when the sidebar is built
  QString icon;   // icon name, see ZrIcon
  QString screen;          // the screen class shown in the page area
  QVariant screenArgument; // its constructor settings
  QString gate;            // gate name; empty: not gated
};

struct _NavGroup {
  QString title;
  std::vector<_NavItem> items;
};

// The sidebar's groups, labels looked up in the current language.
std::vector<_NavGroup> desktopNavGroups();

class DesktopShell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSidebarWidth = 220;
  static constexpr int kHeaderHeight = 56;

  explicit DesktopShell(QWidget* parent = nullptr);

  const QString& selectedId() const { return _selected; }
  void select(const QString& id);
  // The screen shown in the page area (a GatedView for gated entries).
  QWidget* page() const { return _pageWidget; }
  QString headerTitle() const;
  // The entry ids in sidebar order.
  QStringList entryIds() const;
  QWidget* entryButton(const QString& id) const;
  ShellWiring* wiring() const { return _wiring; }

  // `_page`: the screen of the entry (overview for an unknown id).
  static QWidget* _page(const QString& id);

 private:
  void buildSidebar(QVBoxLayout* list);
  void restyleEntries();

  std::vector<_NavGroup> _groups;
  QString _selected = QStringLiteral("overview");
  ZrLabel* _title;
  QVBoxLayout* _pageLayout;
  QPointer<QWidget> _pageWidget;
  std::vector<std::pair<QString, QWidget*>> _entries;
  ShellWiring* _wiring;
};

}  // namespace zr

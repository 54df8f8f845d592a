// A gated entry of a shell: the screen while logged in, the login gate while
// logged out.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace zr {

// Shows `factory()` while a session token exists, else a LoginGate naming
// `gateName`; swaps at once on login and logout.
class GatedView : public QWidget {
  Q_OBJECT

 public:
  GatedView(std::function<QWidget*()> factory, QString gateName, QWidget* parent = nullptr);
  QWidget* content() const { return _content; }
  bool gated() const { return _gated; }

 private:
  void refresh();
  std::function<QWidget*()> _factory;
  QString _gateName;
  QPointer<QWidget> _content;
  bool _gated = false;
  bool _built = false;
  QVBoxLayout* _layout;
};

}  // namespace zr

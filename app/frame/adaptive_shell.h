// Chooses the desktop or the mobile shell by width.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QResizeEvent;

namespace zr {

// Desktop shell when forced or at least 1000 pixels wide, else the mobile
// shell `mobile()` builds.
class AdaptiveShell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDesktopMinWidth = 1000;

  AdaptiveShell(bool forceDesktop, std::function<QWidget*()> mobile, QString key,
                QWidget* parent = nullptr);
  bool forceDesktop() const { return _forceDesktop; }
  const QString& key() const { return _key; }
  QWidget* current() const { return _current; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void choose(int width);

  bool _forceDesktop;
  std::function<QWidget*()> _mobile;
  QString _key;
  QPointer<QWidget> _current;
  std::optional<bool> _desktop;
};

}  // namespace zr

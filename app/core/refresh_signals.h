// Reload signals between screens. A screen raises one by calling `raise()`;
// screens that show the affected data listen to `changed` and reload.
//   AppRefresh:    the assets and products screens reload.
//   WalletRefresh: the assets screen reloads (credited deposit, purchase).
#pragma once

#include <QObject>

namespace zr {

class AppRefresh : public QObject {
  Q_OBJECT

 public:
  static AppRefresh& instance();
  void raise() { emit changed(); }

 signals:
  void changed();

 private:
  AppRefresh() = default;
};

class WalletRefresh : public QObject {
  Q_OBJECT

 public:
  static WalletRefresh& instance();
  void raise() { emit changed(); }

 signals:
  void changed();

 private:
  WalletRefresh() = default;
};

}  // namespace zr

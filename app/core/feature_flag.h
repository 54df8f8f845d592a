// Feature switches. On this build every feature is on, so screens that ask
// always get true; `refresh` makes no request and only notifies.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace zr {

class FeatureFlag : public QObject {
  Q_OBJECT

 public:
  static FeatureFlag& instance();

  bool isOn(const QString& feature) const;
  QCoro::Task<void> refresh();

 signals:
  void changed();

 private:
  FeatureFlag() = default;
};

}  // namespace zr

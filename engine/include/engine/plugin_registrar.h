// What a plug-in gets at registration.
#pragma once

#include "engine/method_channel.h"
#include "engine/zr_engine.h"

class QWidget;

namespace zr {

class PluginRegistrar {
 public:
  static PluginRegistrar* fromRef(ZrPluginRegistrarRef ref) {
    return reinterpret_cast<PluginRegistrar*>(ref);
  }
  ZrPluginRegistrarRef ref() { return reinterpret_cast<ZrPluginRegistrarRef>(this); }

  explicit PluginRegistrar(QString name) : _name(std::move(name)) {}
  const QString& name() const { return _name; }
  // The engine's view (the app's window is its top-level window).
  QWidget* view() const;
  MethodChannel channel(const QString& name) const { return MethodChannel(name); }

 private:
  QString _name;
};

}  // namespace zr

// The app's side of the secure store: text values kept by the platform's
// credential store, reached through the plug-in channel "zr/secure_storage".
// Each operation throws zr::PlatformException when the store fails and
// zr::MissingPluginException when no plug-in serves the channel.
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace zr {

class SecureStorage {
 public:
  static const QString kChannel;  // "zr/secure_storage"

  // The stored text, or nothing when the key holds none.
  static QCoro::Task<std::optional<QString>> read(QString key);
  static QCoro::Task<void> write(QString key, QString value);
  // Removes the key; removing a key that holds nothing succeeds.
  static QCoro::Task<void> remove(QString key);
};

}  // namespace zr

// Takes the secure-storage plug-in's place on its channel: an in-memory
// store that records every call. Install it in a test's init; the last
// installed handler of a channel wins.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace zr::test {

class FakeSecureStore {
 public:
  struct Call {
    QString method;  // "read", "write", "delete"
    QString key;
  };

  // Installs the handler on "zr/secure_storage" and empties the store.
  void install();
  // Removes the handler (the channel is then unserved).
  void uninstall();

  std::optional<QString> value(const QString& key) const;
  QStringList keys() const { return _values.keys(); }
  void set(const QString& key, const QString& value) { _values.insert(key, value); }
  void remove(const QString& key) { _values.remove(key); }
  void clear() { _values.clear(); _calls.clear(); }
  const QList<Call>& calls() const { return _calls; }

  // When set, every call answers with this error code.
  std::optional<QString> failWith;

 private:
  QMap<QString, QString> _values;
  QList<Call> _calls;
};

}  // namespace zr::test

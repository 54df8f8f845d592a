// Recording stand-ins for native plug-ins: a handler on each named channel
// that logs every call (channel, method, arguments) in arrival order and
// answers it as scripted: null by default, a set value, an error, or not at
// all until released (to show that a caller does not wait).
#pragma once

#include "engine/method_channel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

namespace zr::test {

class FakePlugins {
 public:
  struct Call {
    QString channel;
    QString method;
    QVariant arguments;
  };

  FakePlugins() = default;
  FakePlugins(const FakePlugins&) = delete;
  FakePlugins& operator=(const FakePlugins&) = delete;
  ~FakePlugins() { uninstall(); }

  // Takes the place of the plug-ins on these channels.
  void install(const QStringList& channels) {
    for (const QString& name : channels) {
      _channels << name;
      MethodChannel(name).setMethodCallHandler(
          [this, name](const MethodCall& call, MethodResult result) {
            calls << Call{name, call.method, call.arguments};
            const QString key = name + QLatin1Char(' ') + call.method;
            if (_held.contains(key)) {
              _pending << result;
              return;
            }
            if (auto it = _errors.constFind(key); it != _errors.constEnd()) {
              result.error(it->first, it->second);
              return;
            }
            result.success(_answers.value(key));
          });
    }
  }

  // Leaves the channels without a handler (no plug-in at all).
  void uninstall() {
    for (const QString& name : std::as_const(_channels)) MethodChannel(name).setMethodCallHandler({});
    _channels.clear();
  }

  void answer(const QString& channel, const QString& method, const QVariant& value) {
    _answers.insert(channel + QLatin1Char(' ') + method, value);
  }
  void fail(const QString& channel, const QString& method, const QString& code,
            const QString& message) {
    _errors.insert(channel + QLatin1Char(' ') + method, {code, message});
  }
  // Calls of this method stay unanswered until release().
  void hold(const QString& channel, const QString& method) {
    _held.insert(channel + QLatin1Char(' ') + method);
  }
  void release() {
    _held.clear();
    const auto pending = std::exchange(_pending, {});
    for (const MethodResult& r : pending) r.success();
  }

  // One line per call: "<channel> <method>" and, when there were arguments,
  // a blank and the arguments as compact JSON.
  QStringList log() const {
    QStringList lines;
    for (const Call& c : calls) lines << line(c.channel, c.method, c.arguments);
    return lines;
  }
  static QString line(const QString& channel, const QString& method, const QVariant& arguments = {}) {
    QString text = channel + QLatin1Char(' ') + method;
    if (arguments.isValid() && !arguments.isNull()) {
      const QJsonValue json = QJsonValue::fromVariant(arguments);
      QByteArray bytes;
      if (json.isObject())
        bytes = QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
      else if (json.isArray())
        bytes = QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
      else  // a single value: wrapped in a list to print it
        bytes = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
      text += QLatin1Char(' ') + QString::fromUtf8(bytes);
    }
    return text;
  }

  QList<Call> calls;

 private:
  QStringList _channels;
  QHash<QString, QVariant> _answers;
  QHash<QString, QPair<QString, QString>> _errors;
  QSet<QString> _held;
  QList<MethodResult> _pending;
};

}  // namespace zr::test

// JSON objects whose keys keep the order they were added in (QJsonObject
// sorts its keys; request bodies and frames are written in a fixed order).
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <initializer_list>

namespace zr {

class OrderedJson {
 public:
  OrderedJson() = default;
  OrderedJson(std::initializer_list<QPair<QString, QJsonValue>> members);

  OrderedJson& add(const QString& key, const QJsonValue& value);
  // A nested object, kept in order too.
  OrderedJson& add(const QString& key, const OrderedJson& value);
  // A list of ordered objects.
  OrderedJson& add(const QString& key, const QList<OrderedJson>& values);

  bool contains(const QString& key) const;
  bool isEmpty() const { return _members.isEmpty(); }
  // The same members as a (sorted) QJsonObject, for reading back.
  QJsonObject toObject() const;
  // Compact UTF-8 JSON text.
  QByteArray toJson() const;

 private:
  struct Member {
    QString key;
    QByteArray json;  // the value, already written
    QJsonValue value;
  };
  QList<Member> _members;
};

// One JSON value as compact text.
QByteArray jsonText(const QJsonValue& value);

}  // namespace zr

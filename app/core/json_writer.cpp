/*
 * Writes compact JSON whose members keep the order in which they were added. OrderedJson stores
 * each member twice: as finished text, which toJson joins, and as a Qt value, which toObject
 * inserts into a QJsonObject, where keys are sorted.
 */
#include "core/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zr {

QByteArray jsonText(const QJsonValue& value) {
  if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  // Scalars: write them inside an array and take the brackets off.
  QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  // QJsonDocument takes only an object or an array at the top, so true is written as [true] and
  // loses its first and last byte.
  return text.mid(1, text.size() - 2);
}

OrderedJson::OrderedJson(std::initializer_list<QPair<QString, QJsonValue>> members) {
  for (const auto& m : members) add(m.first, m.second);
}

OrderedJson& OrderedJson::add(const QString& key, const QJsonValue& value) {
  _members.append({key, jsonText(value), value});
  return *this;
}

OrderedJson& OrderedJson::add(const QString& key, const OrderedJson& value) {
  // The nested text is fixed now, so later changes to value do not reach this member.
  _members.append({key, value.toJson(), value.toObject()});
  return *this;
}

OrderedJson& OrderedJson::add(const QString& key, const QList<OrderedJson>& values) {
  QByteArray text = "[";
  QJsonArray array;
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i) text += ',';
    text += values[i].toJson();
    array.append(values[i].toObject());
  }
  text += ']';
  _members.append({key, text, array});
  return *this;
}

bool OrderedJson::contains(const QString& key) const {
  for (const auto& m : _members)
    if (m.key == key) return true;
  return false;
}

QJsonObject OrderedJson::toObject() const {
  QJsonObject o;
  for (const auto& m : _members) o.insert(m.key, m.value);
  return o;
}

QByteArray OrderedJson::toJson() const {
  QByteArray out = "{";
  for (qsizetype i = 0; i < _members.size(); ++i) {
    if (i) out += ',';
    // The key goes through jsonText as a string value, which adds the quotes and escapes special
    // characters.
    out += jsonText(QJsonValue(_members[i].key));
    out += ':';
    out += _members[i].json;
  }
  out += '}';
  return out;
}

}  // namespace zr

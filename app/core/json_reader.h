// Reading JSON with objects in the order their members were received.
//
// QJsonObject sorts its keys; where an answer's own order decides (the first
// member that holds a number, the first list among an object's members),
// parse the body with JsonNode instead. A node is a cheap handle: it shares
// the parsed document, and a missing member or index gives a null node, so
// chains such as `node["data"][0]["price"]` never throw.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zr {

class JsonNode {
 public:
  enum class Kind { missing, null, boolean, number, string, array, object };

  JsonNode();
  // Parses UTF-8 JSON text; nothing when it is not valid JSON.
  static std::optional<JsonNode> parse(const QByteArray& text);

  Kind kind() const;
  bool isMissing() const { return kind() == Kind::missing; }
  bool isNull() const { return kind() == Kind::null || kind() == Kind::missing; }
  bool isBool() const { return kind() == Kind::boolean; }
  bool isNumber() const { return kind() == Kind::number; }
  bool isString() const { return kind() == Kind::string; }
  bool isArray() const { return kind() == Kind::array; }
  bool isObject() const { return kind() == Kind::object; }

  // Values; `fallback` when the node is of another kind.
  bool toBool(bool fallback = false) const;
  double toDouble(double fallback = 0) const;
  QString toString(const QString& fallback = {}) const;

  // Members of an object in received order (empty for anything else).
  QStringList keys() const;
  QList<QPair<QString, JsonNode>> members() const;
  bool contains(const QString& key) const;
  // The member's value; a missing node when absent or not an object. A key
  // that occurs twice keeps its first place and its last value, as Qt reads
  // it.
  JsonNode operator[](const QString& key) const;
  JsonNode operator[](const char* key) const { return (*this)[QString::fromUtf8(key)]; }

  // Items of an array (size 0 for anything else).
  int size() const;
  JsonNode operator[](int index) const;
  QList<JsonNode> items() const;

  // The same value as Qt JSON (object keys then come sorted).
  QJsonValue toQt() const;
  // Compact JSON text with the received member order.
  QByteArray toJson() const;

 private:
  struct Doc;
  JsonNode(std::shared_ptr<const Doc> doc, const void* node);
  std::shared_ptr<const Doc> _doc;
  const void* _node = nullptr;  // a node inside _doc, null when missing
};

}  // namespace zr

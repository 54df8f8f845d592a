/*
 * Wraps an nlohmann ordered_json document in small handles. parse puts the document on the heap,
 * and a node reached from it carries a shared pointer to that document plus a raw pointer to its
 * own value inside it. Access goes through kind(), so a wrong type or a missing member ends in a
 * fallback, an empty list or a missing node. The document is not changed after parsing, which
 * keeps the raw pointers valid.
 */
#include "core/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

namespace zr {

using Json = nlohmann::ordered_json;

struct JsonNode::Doc {
  Json root;
};

namespace {
// The header stores nodes as void pointers, so it needs no nlohmann include; this is the one place
// that casts back. The pointer must not be null, hence the kind checks before each use.
const Json& at(const void* p) { return *static_cast<const Json*>(p); }
}  // namespace

JsonNode::JsonNode() = default;

JsonNode::JsonNode(std::shared_ptr<const Doc> doc, const void* node)
    : _doc(std::move(doc)), _node(node) {}

std::optional<JsonNode> JsonNode::parse(const QByteArray& text) {
  auto doc = std::make_shared<Doc>();
  // No exceptions: a parse failure gives a "discarded" value.
  doc->root = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
  if (doc->root.is_discarded()) return std::nullopt;
  // Taken before the move below, which leaves doc empty. The address stays right because moving a
  // shared_ptr does not move the document it owns.
  const void* root = &doc->root;
  return JsonNode(std::move(doc), root);
}

JsonNode::Kind JsonNode::kind() const {
  if (!_node) return Kind::missing;
  const Json& j = at(_node);
  if (j.is_null()) return Kind::null;
  if (j.is_boolean()) return Kind::boolean;
  if (j.is_number()) return Kind::number;
  if (j.is_string()) return Kind::string;
  if (j.is_array()) return Kind::array;
  if (j.is_object()) return Kind::object;
  return Kind::null;
}

bool JsonNode::toBool(bool fallback) const {
  return isBool() ? at(_node).get<bool>() : fallback;
}

double JsonNode::toDouble(double fallback) const {
  return isNumber() ? at(_node).get<double>() : fallback;
}

QString JsonNode::toString(const QString& fallback) const {
  if (!isString()) return fallback;
  const std::string& s = at(_node).get_ref<const std::string&>();
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QStringList JsonNode::keys() const {
  QStringList out;
  if (!isObject()) return out;
  for (auto it = at(_node).begin(); it != at(_node).end(); ++it)
    out << QString::fromStdString(it.key());
  return out;
}

QList<QPair<QString, JsonNode>> JsonNode::members() const {
  QList<QPair<QString, JsonNode>> out;
  if (!isObject()) return out;
  for (auto it = at(_node).begin(); it != at(_node).end(); ++it)
    out.append({QString::fromStdString(it.key()), JsonNode(_doc, &it.value())});
  return out;
}

// A member whose value is JSON null counts as contained; only an absent one is missing.
bool JsonNode::contains(const QString& key) const { return !(*this)[key].isMissing(); }

JsonNode JsonNode::operator[](const QString& key) const {
  if (!isObject()) return {};
  const std::string k = key.toStdString();
  // A linear scan, so the cost grows with the number of members. Code that needs them all does
  // better with members().
  for (auto it = at(_node).begin(); it != at(_node).end(); ++it)
    if (it.key() == k) return JsonNode(_doc, &it.value());
  return {};
}

int JsonNode::size() const { return isArray() ? int(at(_node).size()) : 0; }

JsonNode JsonNode::operator[](int index) const {
  if (!isArray() || index < 0 || index >= size()) return {};
  return JsonNode(_doc, &at(_node)[size_t(index)]);
}

QList<JsonNode> JsonNode::items() const {
  QList<JsonNode> out;
  for (int i = 0; i < size(); ++i) out.append((*this)[i]);
  return out;
}

QByteArray JsonNode::toJson() const {
  if (!_node) return QByteArrayLiteral("null");
  const std::string s = at(_node).dump();
  return QByteArray(s.data(), qsizetype(s.size()));
}

QJsonValue JsonNode::toQt() const {
  switch (kind()) {
    case Kind::missing: return QJsonValue(QJsonValue::Undefined);
    case Kind::null: return QJsonValue(QJsonValue::Null);
    case Kind::boolean: return toBool();
    case Kind::number: {
      const Json& j = at(_node);
      // Must come before the integer case, which is also true for unsigned values:
      // 9223372036854775808 does not fit in a signed 64-bit integer and goes out as a double
      // instead.
      if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        return toDouble();
      if (j.is_number_integer()) return QJsonValue(qint64(j.get<std::int64_t>()));
      return toDouble();
    }
    case Kind::string: return toString();
    case Kind::array: {
      QJsonArray a;
      for (const JsonNode& n : items()) a.append(n.toQt());
      return a;
    }
    case Kind::object: {
      QJsonObject o;
      for (const auto& [k, v] : members()) o.insert(k, v.toQt());
      return o;
    }
  }
  return {};
}

}  // namespace zr

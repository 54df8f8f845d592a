#include "webrtc_gst_values.h"

namespace zr::webrtc {

namespace {

QVariant toVariant(const GValue* value) {
  const GType type = G_VALUE_TYPE(value);
  switch (G_TYPE_FUNDAMENTAL(type)) {
    case G_TYPE_STRING:
      return QString::fromUtf8(g_value_get_string(value));
    case G_TYPE_BOOLEAN:
      return bool(g_value_get_boolean(value));
    case G_TYPE_INT:
      return g_value_get_int(value);
    case G_TYPE_UINT:
      return qlonglong(g_value_get_uint(value));
    case G_TYPE_INT64:
      return qlonglong(g_value_get_int64(value));
    case G_TYPE_UINT64:
      return qulonglong(g_value_get_uint64(value));
    case G_TYPE_LONG:
      return qlonglong(g_value_get_long(value));
    case G_TYPE_ULONG:
      return qulonglong(g_value_get_ulong(value));
    case G_TYPE_DOUBLE:
      return g_value_get_double(value);
    case G_TYPE_FLOAT:
      return double(g_value_get_float(value));
    case G_TYPE_ENUM: {
      auto* klass = static_cast<GEnumClass*>(g_type_class_ref(type));
      const GEnumValue* entry = g_enum_get_value(klass, g_value_get_enum(value));
      QVariant out = entry ? QVariant(QString::fromUtf8(entry->value_nick)) : QVariant();
      g_type_class_unref(klass);
      return out;
    }
    default:
      break;
  }
  if (type == GST_TYPE_STRUCTURE) return structureToMap(gst_value_get_structure(value));
  return {};
}

gboolean addField(GQuark field, const GValue* value, gpointer map) {
  const QVariant v = toVariant(value);
  if (v.isValid()) static_cast<QVariantMap*>(map)->insert(QString::fromUtf8(g_quark_to_string(field)), v);
  return TRUE;
}

}  // namespace

QVariantMap structureToMap(const GstStructure* structure) {
  QVariantMap map;
  if (structure) gst_structure_foreach(structure, &addField, &map);
  return map;
}

}  // namespace zr::webrtc

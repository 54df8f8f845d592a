// GStreamer structures as Qt values (the plug-in's statistics come as a
// structure of structures).
#pragma once

#include <QVariantMap>

#include <gst/gst.h>

namespace zr::webrtc {

// Each field by name: texts, numbers and booleans as such, enums as their
// nick ("inbound-rtp"), nested structures as maps; other kinds are left out.
QVariantMap structureToMap(const GstStructure* structure);

}  // namespace zr::webrtc

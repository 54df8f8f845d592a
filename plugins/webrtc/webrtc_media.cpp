#include "webrtc_media.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace zr::webrtc {

namespace {

QStringList urlList(const QVariant& urls) {
  if (urls.typeId() == QMetaType::QString) return {urls.toString()};
  QStringList out;
  for (const QVariant& v : urls.toList())
    if (v.typeId() == QMetaType::QString) out << v.toString();
  return out;
}

struct ServerUrl {
  QString scheme;  // stun, turn, turns
  QString hostPort;
  QString query;  // with its "?", or empty
};

// "stun:host:port", "turn:host:port?transport=udp" (a "//" after the colon is
// taken too). Gives an empty scheme for anything else.
ServerUrl parseServerUrl(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral("^(stun|turn|turns):(?://)?(\\[[0-9A-Fa-f:.]+\\]|[^\\s/?:@\\[\\]]+)(?::(\\d{1,5}))?(\\?[^\\s]*)?$"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(text.trimmed());
  if (!m.hasMatch()) return {};
  ServerUrl url;
  url.scheme = m.captured(1).toLower();
  QString port = m.captured(3);
  if (port.isEmpty()) port = url.scheme == QLatin1String("turns") ? QStringLiteral("5349") : QStringLiteral("3478");
  if (port.toInt() < 1 || port.toInt() > 65535) return {};
  url.hostPort = m.captured(2) + QLatin1Char(':') + port;
  url.query = m.captured(4);
  return url;
}

QString enc(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// Every "a=<name>:" value of the description, in order, with the index of
// the m-line it belongs to (-1 for the session level).
QList<QPair<int, QString>> attributes(const QString& sdp, const QString& name) {
  QList<QPair<int, QString>> out;
  int media = -1;
  const QString prefix = QStringLiteral("a=") + name + QLatin1Char(':');
  for (QStringView line : QStringView(sdp).split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.startsWith(u"m=")) ++media;
    else if (line.startsWith(prefix)) out.append({media, line.mid(prefix.size()).trimmed().toString()});
  }
  return out;
}

double number(const QVariant& v, bool* ok) {
  *ok = false;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      *ok = true;
      return v.toDouble();
    default:
      return 0;
  }
}

void copyNumber(const QVariantMap& from, const char* name, QVariantMap& to, const char* as,
                bool nonNegative = false) {
  bool ok = false;
  const double value = number(from.value(QLatin1String(name)), &ok);
  if (!ok || (nonNegative && value < 0)) return;
  const QVariant& raw = from.value(QLatin1String(name));
  to.insert(QLatin1String(as), raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::Float
                                   ? QVariant(value)
                                   : QVariant(raw.toLongLong()));
}

}  // namespace

IceUris iceServerUris(const QVariantList& servers) {
  IceUris out;
  for (const QVariant& entry : servers) {
    const QVariantMap server = entry.toMap();
    const QVariant user = server.value(QStringLiteral("username"));
    const QVariant pass = server.value(QStringLiteral("credential"));
    for (const QString& text : urlList(server.value(QStringLiteral("urls")))) {
      const ServerUrl url = parseServerUrl(text);
      if (url.scheme == QLatin1String("stun")) {
        if (out.stun.isEmpty()) out.stun = QStringLiteral("stun://") + url.hostPort;
      } else if (url.scheme == QLatin1String("turn") || url.scheme == QLatin1String("turns")) {
        if (user.isNull() || pass.isNull() || user.toString().isEmpty()) continue;
        out.turn << url.scheme + QStringLiteral("://") + enc(user.toString()) + QLatin1Char(':') +
                        enc(pass.toString()) + QLatin1Char('@') + url.hostPort + url.query;
      }
    }
  }
  return out;
}

SdpCredentials sdpCredentials(const QString& sdp) {
  SdpCredentials c;
  const auto ufrags = attributes(sdp, QStringLiteral("ice-ufrag"));
  if (!ufrags.isEmpty()) c.ufrag = ufrags.first().second;
  const auto prints = attributes(sdp, QStringLiteral("fingerprint"));
  if (!prints.isEmpty()) {
    const QString value = prints.first().second.simplified();
    const int space = value.indexOf(QLatin1Char(' '));
    c.fingerprint = space < 0 ? value.toUpper()
                              : value.left(space).toLower() + QLatin1Char(' ') + value.mid(space + 1).toUpper();
  }
  return c;
}

bool isNewSession(const SdpCredentials& current, const SdpCredentials& incoming) {
  if (current.ufrag.isEmpty() && current.fingerprint.isEmpty()) return false;
  return current.ufrag != incoming.ufrag || current.fingerprint != incoming.fingerprint;
}

QString sdpMid(const QString& sdp, int index) {
  for (const auto& [media, value] : attributes(sdp, QStringLiteral("mid")))
    if (media == index) return value;
  return {};
}

int sdpMLineIndex(const QString& sdp, const QString& mid) {
  for (const auto& [media, value] : attributes(sdp, QStringLiteral("mid")))
    if (media >= 0 && value == mid) return media;
  return -1;
}

QString candidateUfrag(const QString& candidate) {
  const QStringList parts = candidate.simplified().split(QLatin1Char(' '));
  // Extension attributes follow the "typ" part as name-value pairs.
  for (int i = 0; i + 1 < parts.size(); ++i)
    if (parts[i] == QLatin1String("ufrag")) return parts[i + 1];
  return {};
}

QVariantList standardStats(const QVariantMap& stats) {
  // First pass: the selected pair, the candidates it names, the round trip.
  QString selectedPair;
  QVariant rtt;
  QSet<QString> localIds, remoteIds;
  for (const QVariant& v : stats) {
    const QVariantMap s = v.toMap();
    const QString type = s.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("transport")) {
      const QString id = s.value(QStringLiteral("selected-candidate-pair-id")).toString();
      if (!id.isEmpty()) selectedPair = id;
    } else if (type == QLatin1String("candidate-pair")) {
      localIds.insert(s.value(QStringLiteral("local-candidate-id")).toString());
      remoteIds.insert(s.value(QStringLiteral("remote-candidate-id")).toString());
    } else if (type == QLatin1String("remote-inbound-rtp")) {
      bool ok = false;
      const double value = number(s.value(QStringLiteral("round-trip-time")), &ok);
      if (ok && value >= 0) rtt = value;
    }
  }

  QVariantList out;
  for (auto it = stats.cbegin(); it != stats.cend(); ++it) {
    const QVariantMap s = it.value().toMap();
    const QString type = s.value(QStringLiteral("type")).toString();
    QString id = s.value(QStringLiteral("id")).toString();
    if (id.isEmpty()) id = it.key();
    QVariantMap r;
    r.insert(QStringLiteral("id"), id);
    if (type == QLatin1String("candidate-pair")) {
      const bool selected = !selectedPair.isEmpty() && id == selectedPair;
      r.insert(QStringLiteral("type"), type);
      r.insert(QStringLiteral("selected"), selected);
      r.insert(QStringLiteral("nominated"), selected);
      r.insert(QStringLiteral("localCandidateId"), s.value(QStringLiteral("local-candidate-id")).toString());
      r.insert(QStringLiteral("remoteCandidateId"), s.value(QStringLiteral("remote-candidate-id")).toString());
      if (selected && rtt.isValid()) r.insert(QStringLiteral("currentRoundTripTime"), rtt);
    } else if (type == QLatin1String("local-candidate") || type == QLatin1String("remote-candidate")) {
      // webrtcbin 1.22 can swap the two kinds: the pairs' references decide.
      QString kind = type;
      if (localIds.contains(id)) kind = QStringLiteral("local-candidate");
      else if (remoteIds.contains(id)) kind = QStringLiteral("remote-candidate");
      r.insert(QStringLiteral("type"), kind);
      r.insert(QStringLiteral("candidateType"), s.value(QStringLiteral("candidate-type")).toString());
      r.insert(QStringLiteral("address"), s.value(QStringLiteral("address")).toString());
      copyNumber(s, "port", r, "port");
      r.insert(QStringLiteral("protocol"), s.value(QStringLiteral("protocol")).toString());
    } else if (type == QLatin1String("inbound-rtp")) {
      r.insert(QStringLiteral("type"), type);
      const QString kind = s.value(QStringLiteral("kind")).toString();
      r.insert(QStringLiteral("kind"), kind.isEmpty() ? QStringLiteral("audio") : kind);
      copyNumber(s, "jitter", r, "jitter", true);
      copyNumber(s, "packets-lost", r, "packetsLost", true);
      copyNumber(s, "packets-received", r, "packetsReceived");
      copyNumber(s, "bytes-received", r, "bytesReceived");
    } else if (type == QLatin1String("outbound-rtp")) {
      r.insert(QStringLiteral("type"), type);
      const QString kind = s.value(QStringLiteral("kind")).toString();
      r.insert(QStringLiteral("kind"), kind.isEmpty() ? QStringLiteral("audio") : kind);
      copyNumber(s, "bytes-sent", r, "bytesSent");
      copyNumber(s, "packets-sent", r, "packetsSent");
    } else if (type == QLatin1String("remote-inbound-rtp")) {
      r.insert(QStringLiteral("type"), type);
      copyNumber(s, "round-trip-time", r, "roundTripTime", true);
      copyNumber(s, "packets-lost", r, "packetsLost", true);
      copyNumber(s, "jitter", r, "jitter", true);
    } else {
      continue;
    }
    out << r;
  }
  return out;
}

}  // namespace zr::webrtc

/*
 * Walks the nested boxes with one recursive-style visitor: each callback gets a payload range and
 * walks it again, down from moov to the sample entries. Big-endian readers fetch fields at fixed
 * offsets, and the esds payload is parsed by its descriptors. Results gather in a per-track value
 * that replaces the output once an mp4a entry is found.
 */
#include "mp4_boxes.h"

#include <QtEndian>

#include <functional>

namespace zr::test {

namespace {

// A read that would pass the end of the data gives 0, as in the two readers below, so a truncated
// field looks like a zero one.
quint32 u32(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 4 > b.size()) return 0;
  return qFromBigEndian<quint32>(b.constData() + at);
}
quint16 u16(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 2 > b.size()) return 0;
  return qFromBigEndian<quint16>(b.constData() + at);
}
quint64 u64(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 8 > b.size()) return 0;
  return qFromBigEndian<quint64>(b.constData() + at);
}

// Calls `visit(type, payloadStart, payloadEnd)` for each box in [from, to).
void forEachBox(const QByteArray& b, qsizetype from, qsizetype to,
                const std::function<void(const QByteArray&, qsizetype, qsizetype)>& visit) {
  qsizetype at = from;
  while (at + 8 <= to) {
    quint64 size = u32(b, at);
    const QByteArray type = b.mid(at + 4, 4);
    qsizetype header = 8;
    // Size 1 means the real size is in the next eight bytes, making the header 16 bytes; size 0
    // means the box runs to the end of the range.
    if (size == 1) {
      size = u64(b, at + 8);
      header = 16;
    } else if (size == 0) {
      size = quint64(to - at);
    }
    // A size smaller than its header would stall or misplace the walk, so the rest of the range is
    // dropped.
    if (size < quint64(header) || at + qsizetype(size) > to) return;
    visit(type, at + header, at + qsizetype(size));
    at += qsizetype(size);
  }
}

// An MPEG-4 descriptor's length: up to four bytes of seven bits each.
qsizetype descriptorLength(const QByteArray& b, qsizetype& at) {
  qsizetype length = 0;
  for (int i = 0; i < 4 && at < b.size(); ++i) {
    const quint8 c = quint8(b[at++]);
    // The high bit says another byte follows: 0x81 0x00 gives (1 << 7) | 0 = 128.
    length = (length << 7) | (c & 0x7f);
    if (!(c & 0x80)) break;
  }
  return length;
}

// The audio object type from an "esds" payload (after version and flags).
int audioObjectType(const QByteArray& b, qsizetype at, qsizetype end) {
  if (at >= end || quint8(b[at]) != 0x03) return 0;  // ES descriptor
  ++at;
  descriptorLength(b, at);
  const quint8 flags = quint8(b[at + 2]);
  at += 3;
  // Each flag announces an optional field to step over: a two-byte stream id, a URL with its
  // length byte, a two-byte clock stream id.
  if (flags & 0x80) at += 2;
  if (flags & 0x40) at += 1 + quint8(b[at]);
  if (flags & 0x20) at += 2;
  if (at >= end || quint8(b[at]) != 0x04) return 0;  // decoder configuration
  ++at;
  descriptorLength(b, at);
  at += 13;
  if (at >= end || quint8(b[at]) != 0x05) return 0;  // decoder-specific information
  ++at;
  descriptorLength(b, at);
  if (at >= end) return 0;
  // The type is the top five bits: 0x12 >> 3 = 2.
  return quint8(b[at]) >> 3;
}

}  // namespace

Mp4Audio readMp4Audio(const QByteArray& b) {
  Mp4Audio out;
  forEachBox(b, 0, b.size(), [&](const QByteArray& type, qsizetype s, qsizetype e) {
    if (type == "ftyp") out.brand = QString::fromLatin1(b.mid(s, 4));
    if (type != "moov") return;
    forEachBox(b, s, e, [&](const QByteArray& type, qsizetype s, qsizetype e) {
      if (type != "trak" || out.valid) return;
      Mp4Audio track;
      track.brand = out.brand;
      forEachBox(b, s, e, [&](const QByteArray& type, qsizetype s, qsizetype e) {
        if (type != "mdia") return;
        forEachBox(b, s, e, [&](const QByteArray& type, qsizetype s, qsizetype e) {
          if (type == "mdhd") {
            const int version = quint8(b[s]);
            // Version 1 has 64-bit creation and modification times, which push the timescale from
            // offset 12 to 20. A duration of 88200 at timescale 44100 gives 2 seconds.
            const quint32 timescale = version == 1 ? u32(b, s + 20) : u32(b, s + 12);
            const quint64 duration = version == 1 ? u64(b, s + 24) : u32(b, s + 16);
            if (timescale) track.durationSeconds = double(duration) / timescale;
          }
          if (type != "minf") return;
          forEachBox(b, s, e, [&](const QByteArray& type, qsizetype s, qsizetype e) {
            if (type != "stbl") return;
            forEachBox(b, s, e, [&](const QByteArray& type, qsizetype s, qsizetype e) {
              if (type != "stsd") return;
              // Version, flags and the entry count come before the entries.
              forEachBox(b, s + 8, e, [&](const QByteArray& type, qsizetype s, qsizetype e) {
                if (track.codec.isEmpty()) track.codec = QString::fromLatin1(type);
                if (type != "mp4a") return;
                track.channels = u16(b, s + 16);
                // The rate is 16.16 fixed point, so 0xAC440000 >> 16 = 44100.
                track.sampleRate = u32(b, s + 24) >> 16;
                forEachBox(b, s + 28, e, [&](const QByteArray& type, qsizetype s, qsizetype e) {
                  if (type == "esds") track.audioObjectType = audioObjectType(b, s + 4, e);
                });
                track.valid = true;
              });
            });
          });
        });
      });
      // Without an mp4a entry the track is discarded, leaving only the brand set.
      if (track.valid) out = track;
    });
  });
  return out;
}

}  // namespace zr::test

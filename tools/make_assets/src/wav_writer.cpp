/*
 * Builds the whole file in memory as a 44-byte header followed by the samples, with every number
 * stored little-endian whatever the host's byte order.
 */
#include "wav_writer.h"

#include <QtEndian>

namespace assetgen {
namespace {

void putU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

QByteArray writeWavMono16(const QList<qint16> &samples, int sampleRate)
{
    const quint32 dataBytes = quint32(samples.size()) * 2;
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF", 4);
    // Counts what follows this field, so the first 8 bytes are left out: three samples give 6 data
    // bytes and 42 here.
    putU32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    putU32(out, 16);
    putU16(out, 1); // PCM
    putU16(out, 1); // mono
    putU32(out, quint32(sampleRate));
    putU32(out, quint32(sampleRate) * 2); // bytes per second
    putU16(out, 2);                       // block align
    putU16(out, 16);                      // bits per sample
    out.append("data", 4);
    putU32(out, dataBytes);
    for (qint16 s : samples)
        putU16(out, quint16(s));
    return out;
}

} // namespace assetgen

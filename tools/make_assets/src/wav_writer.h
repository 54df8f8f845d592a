#pragma once

#include <QByteArray>
#include <QList>

namespace assetgen {

// A RIFF/WAVE file of 16-bit signed PCM, one channel, at `sampleRate` Hz.
QByteArray writeWavMono16(const QList<qint16> &samples, int sampleRate);

} // namespace assetgen

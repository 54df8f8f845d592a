#pragma once

#include <QList>

namespace assetgen {

// A synthesised sound: mono samples at `sampleRate`.
struct Sound {
    int sampleRate = 44100;
    QList<qint16> samples;

    double seconds() const { return double(samples.size()) / sampleRate; }
};

// The tone a caller hears while the other side rings: 440 Hz + 480 Hz,
// 2 s on and 4 s off. One period of the cadence, so it loops seamlessly.
Sound synthRingback();

// The incoming-call ring: two soft bell arpeggios, then a pause; 3 s long,
// starting and ending in silence so it loops without a click.
Sound synthRingtone();

// Timing of the ringback cadence (seconds), shared with the tests' checks.
inline constexpr double kRingbackOn = 2.0;
inline constexpr double kRingbackPeriod = 6.0;
inline constexpr double kRingtonePeriod = 3.0;

} // namespace assetgen

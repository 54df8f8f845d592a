/*
 * Each sound starts as one period of zeroed doubles, has sines written or added into it, and is
 * then scaled to 16 bits by `quantise`. Samples that no tone reaches stay zero and form the pause.
 * Levels before that step matter only relative to each other, since the final peak sets the
 * loudness.
 */
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;

// The loudest sample lands at `peak` of full scale: 0.45 gives 14745. A silent or empty signal
// gets gain 0 instead of a division by zero.
QList<qint16> quantise(const std::vector<double> &signal, double peak)
{
    double maxAbs = 0;
    for (double v : signal)
        maxAbs = std::max(maxAbs, std::abs(v));
    const double gain = maxAbs > 0 ? peak * 32767.0 / maxAbs : 0;
    QList<qint16> out;
    out.reserve(qsizetype(signal.size()));
    for (double v : signal)
        out.append(qint16(std::clamp(std::lround(v * gain), -32767L, 32767L)));
    return out;
}

// Raised-cosine ramp from 0 to 1 over `len` samples.
double ramp(int i, int len)
{
    if (i >= len)
        return 1.0;
    return 0.5 - 0.5 * std::cos(kPi * i / len);
}

// A struck bell-like note: a few partials, each fading exponentially.
void addBell(std::vector<double> &buf, double start, double freq, double level)
{
    struct Partial {
        double ratio, amp, decay;
    };
    static const Partial partials[] = {
        {1.0, 1.00, 0.42}, {2.0, 0.38, 0.26}, {3.0, 0.12, 0.16}, {4.16, 0.07, 0.09},
    };
    const int first = int(std::lround(start * kRate));
    const int attack = int(0.004 * kRate);
    const int length = int(1.6 * kRate);
    // The second test cuts a note off at the end of the buffer. The last ringtone note starts at
    // 0.95 s and ends at 2.55 s, inside the 3 s period.
    for (int i = 0; i < length && first + i < int(buf.size()); ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (const Partial &p : partials)
            v += p.amp * std::exp(-t / p.decay) * std::sin(2 * kPi * freq * p.ratio * t);
        // The tail is faded out so every note ends in true silence.
        const double tail = i > length - int(0.2 * kRate)
                                ? double(length - i) / (0.2 * kRate)
                                : 1.0;
        // Added, not assigned, because notes start 0.11 s apart and ring for 1.6 s, so they
        // overlap.
        buf[size_t(first + i)] += level * ramp(i, attack) * tail * v;
    }
}

} // namespace

Sound synthRingback()
{
    const int total = int(kRingbackPeriod * kRate);
    const int on = int(kRingbackOn * kRate);
    const int fade = int(0.02 * kRate);
    std::vector<double> buf(size_t(total), 0.0);
    for (int i = 0; i < on; ++i) {
        const double t = double(i) / kRate;
        // The second ramp counts back from the last sample, so the tone begins and ends at exactly
        // zero. The loop has no bounds check and needs `on` to be no larger than `total`.
        const double env = ramp(i, fade) * ramp(on - 1 - i, fade);
        buf[size_t(i)] = env * 0.5 * (std::sin(2 * kPi * 440 * t) + std::sin(2 * kPi * 480 * t));
    }
    return {kRate, quantise(buf, 0.45)};
}

Sound synthRingtone()
{
    const int total = int(kRingtonePeriod * kRate);
    std::vector<double> buf(size_t(total), 0.0);
    // A major arpeggio (C#6, E6, A6, E6) played twice, the second time softer.
    const double notes[] = {1108.73, 1318.51, 1760.00, 1318.51};
    for (int phrase = 0; phrase < 2; ++phrase) {
        const double start = phrase * 0.62;
        const double level = phrase == 0 ? 1.0 : 0.85;
        for (int n = 0; n < 4; ++n)
            addBell(buf, start + n * 0.11, notes[n], level * (n == 2 ? 1.0 : 0.8));
    }
    return {kRate, quantise(buf, 0.7)};
}

} // namespace assetgen

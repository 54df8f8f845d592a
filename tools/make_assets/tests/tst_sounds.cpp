#include "readers.h"
#include "sounds.h"
#include "wav_writer.h"

#include <QtTest>

#include <cmath>

using assetgen::Sound;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Power of one frequency in samples [from, to) (Goertzel), normalised by length.
double tonePower(const QList<qint16> &s, int rate, double freq, int from, int to)
{
    const double w = 2 * kPi * freq / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int i = from; i < to; ++i) {
        const double s0 = s[i] / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    const double n = to - from;
    return power / (n * n);
}

int peak(const QList<qint16> &s, int from, int to)
{
    int p = 0;
    for (int i = from; i < to; ++i)
        p = std::max(p, std::abs(int(s[i])));
    return p;
}

Sound byName(const QString &name)
{
    return name == QLatin1String("ringtone") ? assetgen::synthRingtone() : assetgen::synthRingback();
}

} // namespace

class TstSounds : public QObject {
    Q_OBJECT
private slots:
    void wavFileIsPcm16Mono_data();
    void wavFileIsPcm16Mono();
    void wavStoresSamplesLittleEndian();
    void loopsWithoutAClick_data();
    void loopsWithoutAClick();
    void ringbackIsTheDualToneCadence();
    void ringtoneRingsThenPauses();
};

void TstSounds::wavFileIsPcm16Mono_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("period");
    QTest::newRow("ringtone") << "ringtone" << assetgen::kRingtonePeriod;
    QTest::newRow("ringback") << "ringback" << assetgen::kRingbackPeriod;
}

void TstSounds::wavFileIsPcm16Mono()
{
    QFETCH(QString, name);
    QFETCH(double, period);
    const Sound sound = byName(name);
    const QByteArray bytes = assetgen::writeWavMono16(sound.samples, sound.sampleRate);
    const testread::Wav wav = testread::parseWav(bytes);
    QVERIFY(wav.ok);
    QCOMPARE(wav.riff, QByteArray("RIFF"));
    QCOMPARE(wav.riffSize, quint32(bytes.size() - 8));
    QCOMPARE(wav.wave, QByteArray("WAVE"));
    QCOMPARE(wav.fmtId, QByteArray("fmt "));
    QCOMPARE(wav.fmtSize, quint32(16));
    QCOMPARE(wav.format, 1);
    QCOMPARE(wav.channels, 1);
    QCOMPARE(wav.bits, 16);
    QCOMPARE(wav.blockAlign, 2);
    QCOMPARE(wav.rate, quint32(sound.sampleRate));
    QCOMPARE(wav.byteRate, wav.rate * 2);
    QCOMPARE(wav.dataId, QByteArray("data"));
    QCOMPARE(qsizetype(wav.dataSize), bytes.size() - 44);
    QCOMPARE(wav.samples, sound.samples);
    // One whole period of the pattern, a few seconds long.
    QCOMPARE(double(wav.samples.size()) / wav.rate, period);
    QVERIFY(period >= 2 && period <= 8);
    // Loud enough to hear, with headroom (no clipping).
    const int p = peak(wav.samples, 0, int(wav.samples.size()));
    QVERIFY2(p > 32767 * 0.3 && p < 32767 * 0.95, qPrintable(QString::number(p)));
}

void TstSounds::wavStoresSamplesLittleEndian()
{
    const QList<qint16> samples = {0, 1, -1, 32767, -32768, 0x1234, -2};
    const QByteArray bytes = assetgen::writeWavMono16(samples, 8000);
    QCOMPARE(bytes.size(), 44 + 14);
    QCOMPARE(bytes.mid(44), QByteArray::fromHex("0000" "0100" "ffff" "ff7f" "0080" "3412" "feff"));
    const testread::Wav wav = testread::parseWav(bytes);
    QVERIFY(wav.ok);
    QCOMPARE(wav.rate, quint32(8000));
    QCOMPARE(wav.byteRate, quint32(16000));
    QCOMPARE(wav.samples, samples);
}

void TstSounds::loopsWithoutAClick_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ringtone") << "ringtone";
    QTest::newRow("ringback") << "ringback";
}

void TstSounds::loopsWithoutAClick()
{
    QFETCH(QString, name);
    const Sound sound = byName(name);
    const QList<qint16> &s = sound.samples;
    const int n = int(s.size());
    const int ms5 = sound.sampleRate / 200;
    // Played in a loop, the end runs into the start: both sides of the seam
    // must be near silence.
    QVERIFY(std::abs(int(s.first())) < 64);
    QVERIFY(std::abs(int(s.last())) < 64);
    QVERIFY2(peak(s, n - ms5, n) < 200, "end not silent");
    QVERIFY2(peak(s, 0, 3) < 400, "hard start");
}

void TstSounds::ringbackIsTheDualToneCadence()
{
    const Sound sound = assetgen::synthRingback();
    const int rate = sound.sampleRate;
    const QList<qint16> &s = sound.samples;
    const int onEnd = int(assetgen::kRingbackOn * rate);

    // While on: 440 Hz and 480 Hz in equal measure, nothing else to speak of.
    const int a = rate / 10, b = onEnd - rate / 10;
    const double p440 = tonePower(s, rate, 440, a, b);
    const double p480 = tonePower(s, rate, 480, a, b);
    QVERIFY(p440 > 0.01);
    QVERIFY(std::abs(p440 - p480) < 0.1 * p440);
    for (double other : {350.0, 620.0, 1000.0, 2000.0})
        QVERIFY2(tonePower(s, rate, other, a, b) < p440 * 0.001, qPrintable(QString::number(other)));

    // Then off, in true silence, until the period ends.
    QCOMPARE(peak(s, onEnd, int(s.size())), 0);
    // Ramps at both ends of the tone, not hard edges.
    QVERIFY(peak(s, 0, rate / 1000) < peak(s, rate / 2, rate / 2 + rate / 100) / 4);
    QVERIFY(peak(s, onEnd - rate / 1000, onEnd) < peak(s, rate / 2, rate / 2 + rate / 100) / 4);
}

void TstSounds::ringtoneRingsThenPauses()
{
    const Sound sound = assetgen::synthRingtone();
    const int rate = sound.sampleRate;
    const QList<qint16> &s = sound.samples;
    // Two phrases that start ~0.62 s apart, each with a clear onset...
    const int phrase1 = peak(s, 0, int(0.3 * rate));
    const int phrase2 = peak(s, int(0.62 * rate), int(0.9 * rate));
    QVERIFY(phrase1 > 32767 / 4);
    QVERIFY(phrase2 > 32767 / 4);
    // ...then the sound dies away into a pause before it starts again.
    QVERIFY(peak(s, int(2.2 * rate), int(2.55 * rate)) < phrase1 / 20);
    QVERIFY(peak(s, int(2.6 * rate), int(s.size())) == 0);
    // The arpeggio's root note (C#6) carries the phrase.
    QVERIFY(tonePower(s, rate, 1108.73, 0, int(0.11 * rate)) >
            20 * tonePower(s, rate, 700, 0, int(0.11 * rate)));
}

QTEST_GUILESS_MAIN(TstSounds)
#include "tst_sounds.moc"

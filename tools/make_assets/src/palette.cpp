/*
 * Reduces an image to a limited palette and maps colours onto it. buildPalette counts the opaque
 * colours, splits them into boxes by median cut, averages each box, and refines the averages with
 * k-means. Sorting and fixed tie-breaks make the same image give the same palette on each run.
 * nearestIndex then finds the entry for a pixel, using the same channel weights as the refinement.
 */
#include "palette.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace assetgen {
namespace {

struct Sample {
    std::array<int, 3> c; // r, g, b
    qint64 weight;
};

struct Box {
    std::vector<Sample> samples;

    // Returns the channel with the largest spread and stores that spread in range. On a tie the
    // earlier channel wins, in the order red, green, blue.
    int widestChannel(int *range) const
    {
        int best = 0;
        int bestRange = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (const Sample &s : samples) {
                lo = std::min(lo, s.c[ch]);
                hi = std::max(hi, s.c[ch]);
            }
            if (hi - lo > bestRange) {
                bestRange = hi - lo;
                best = ch;
            }
        }
        *range = bestRange;
        return best;
    }

    qint64 totalWeight() const
    {
        qint64 w = 0;
        for (const Sample &s : samples)
            w += s.weight;
        return w;
    }
};

// Squared distance weighted roughly by the eye's sensitivity per channel.
qint64 distance(const std::array<int, 3> &a, const std::array<int, 3> &b)
{
    // A difference of 10 costs 300 in red, 400 in green and 200 in blue.
    const qint64 dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

std::array<int, 3> channels(QRgb c) { return {qRed(c), qGreen(c), qBlue(c)}; }

} // namespace

// Ties go to the lowest index, and an empty palette gives 0, so callers must not index with the
// result unless the palette has entries.
int nearestIndex(const QList<QRgb> &palette, QRgb color)
{
    const auto c = channels(color);
    int best = 0;
    qint64 bestDist = -1;
    for (int i = 0; i < palette.size(); ++i) {
        const qint64 d = distance(c, channels(palette[i]));
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

// Returns at most maxColors opaque colours in ascending order, possibly fewer. The result is empty
// if maxColors is not positive or no pixel reaches alphaThreshold.
QList<QRgb> buildPalette(const QImage &image, int maxColors, int alphaThreshold)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            // Forcing alpha to 255 counts pixels that differ only in alpha as one colour.
            if (qAlpha(line[x]) >= alphaThreshold)
                ++counts[line[x] | 0xFF000000u];
        }
    }
    // QHash order differs between runs: work on a sorted copy only.
    std::vector<QRgb> keys(counts.keyBegin(), counts.keyEnd());
    std::sort(keys.begin(), keys.end());

    QList<QRgb> palette;
    if (maxColors <= 0 || keys.empty())
        return palette;
    // Few enough colours are kept exactly, with no averaging.
    if (int(keys.size()) <= maxColors) {
        for (QRgb k : keys)
            palette.append(k);
        return palette;
    }

    std::vector<Sample> all;
    all.reserve(keys.size());
    for (QRgb k : keys)
        all.push_back({channels(k), counts.value(k)});

    std::vector<Box> boxes{Box{all}};
    while (int(boxes.size()) < maxColors) {
        // Split the box with the widest channel range, weighted by its pixel
        // count so that large flat areas get their own entries.
        int pick = -1;
        qint64 pickScore = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[i].samples.size() < 2)
                continue;
            int range = 0;
            boxes[i].widestChannel(&range);
            // Range counts squared: 50 pixels spread over 100 score 500000 and are split before
            // 1000 pixels spread over 20, which score 400000.
            const qint64 score = qint64(range) * qint64(range) * boxes[i].totalWeight();
            if (range > 0 && score > pickScore) {
                pickScore = score;
                pick = i;
            }
        }
        if (pick < 0)
            break;
        Box &box = boxes[pick];
        int range = 0;
        const int ch = box.widestChannel(&range);
        std::stable_sort(box.samples.begin(), box.samples.end(),
                         [ch](const Sample &a, const Sample &b) {
                             if (a.c[ch] != b.c[ch])
                                 return a.c[ch] < b.c[ch];
                             // Comparing the full colour on equal channel values gives a total
                             // order, so the cut does not depend on the earlier arrangement.
                             return a.c < b.c;
                         });
        // Cuts where the running pixel count reaches half the box. Stopping one short of the last
        // sample leaves both parts non-empty: weights 1, 1, 6 never reach half of 8 in time and
        // are cut after the second sample.
        const qint64 half = box.totalWeight() / 2;
        qint64 acc = 0;
        size_t cut = 1;
        for (size_t i = 0; i + 1 < box.samples.size(); ++i) {
            acc += box.samples[i].weight;
            cut = i + 1;
            if (acc >= half)
                break;
        }
        Box upper{std::vector<Sample>(box.samples.begin() + cut, box.samples.end())};
        box.samples.resize(cut);
        // This may reallocate the vector and invalidate the box reference, so box is shrunk first
        // and not used afterwards.
        boxes.push_back(std::move(upper));
    }

    std::vector<std::array<double, 3>> centres;
    for (const Box &b : boxes) {
        std::array<double, 3> m{0, 0, 0};
        // Never zero, because each box holds at least one sample and each sample counts at least
        // one pixel.
        const double w = double(b.totalWeight());
        for (const Sample &s : b.samples)
            for (int ch = 0; ch < 3; ++ch)
                m[ch] += s.c[ch] * double(s.weight) / w;
        centres.push_back(m);
    }

    // A few k-means rounds move the entries to the centres of what maps to them.
    for (int round = 0; round < 6; ++round) {
        // Each round assigns every sample to its nearest centre, using the centres of the previous
        // round, and only then moves them.
        std::vector<std::array<double, 3>> sums(centres.size(), {0, 0, 0});
        std::vector<double> weights(centres.size(), 0);
        for (const Sample &s : all) {
            size_t best = 0;
            double bestDist = -1;
            for (size_t i = 0; i < centres.size(); ++i) {
                const double dr = s.c[0] - centres[i][0], dg = s.c[1] - centres[i][1],
                             db = s.c[2] - centres[i][2];
                const double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (bestDist < 0 || d < bestDist) {
                    bestDist = d;
                    best = i;
                }
            }
            for (int ch = 0; ch < 3; ++ch)
                sums[best][ch] += s.c[ch] * double(s.weight);
            weights[best] += double(s.weight);
        }
        for (size_t i = 0; i < centres.size(); ++i) {
            // A centre that attracted no samples stays where it is, which also avoids a division
            // by zero.
            if (weights[i] > 0)
                for (int ch = 0; ch < 3; ++ch)
                    centres[i][ch] = sums[i][ch] / weights[i];
        }
    }

    std::vector<QRgb> result;
    for (const auto &m : centres) {
        auto to8 = [](double v) { return std::clamp(int(v + 0.5), 0, 255); };
        result.push_back(qRgb(to8(m[0]), to8(m[1]), to8(m[2])));
    }
    std::sort(result.begin(), result.end());
    // Rounding can make two centres the same colour. unique removes only neighbouring duplicates,
    // so the sort has to come first.
    result.erase(std::unique(result.begin(), result.end()), result.end());
    for (QRgb c : result)
        palette.append(c);
    return palette;
}

} // namespace assetgen

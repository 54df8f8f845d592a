// Readers and formatters of the terminal screen: the deep number search and
// collection over an answer in received order, the funding and fear-and-
// greed readings, their labels and the terminal's price text.
#pragma once

#include "core/json_reader.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zr::terminal {

using KeyTest = std::function<bool(const QString&)>;
using ValueTest = std::function<bool(double)>;

// The first matching member's value (an object's own members before its
// nested values), searching lists and objects in received order.
std::optional<double> deepNum(const JsonNode& v, const KeyTest& keyTest, const ValueTest& valueTest);
// Every matching member's value at any depth, in received order.
void collect(const JsonNode& v, const KeyTest& keyTest, QList<double>& out);

// The mean of every funding-rate value in the answer, each in percent
// (ZrDataFmt::fundingPct); none without one.
std::optional<double> parseFunding(const JsonNode& answer);
// The fear-and-greed value (0..100) anywhere in the answer, rounded.
std::optional<int> parseFearGreed(const JsonNode& answer);
// The label key of a fear-and-greed value.
QString fgLabelFor(int v);
// The history of the sentiment answer: items as integers, oldest first;
// none unless it is a list of at least 2 items.
std::optional<QList<int>> parseHistory(const JsonNode& history);

// "$64,213" from 1000 on, else 2 decimals ("$0.10").
QString fmtPrice(double last);
// Whole number grouped in threes with ",".
QString fmtInt(double x);
// "+0.0125%"-style text with `decimals`.
QString signedPercent(double v, int decimals);

}  // namespace zr::terminal

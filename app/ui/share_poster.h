// Off-screen rendering of posters: the one method every poster of the app
// (AI report, market chart, invite) is drawn with.
#pragma once

#include <QByteArray>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace zr {

// Builds the poster with `build` (a new widget at its logical size; its
// height may follow from its content), never shows it, waits `delay` so
// that it is laid out, then draws it at device pixel ratio 3 and encodes a
// PNG. Nothing when no image results (no widget, an empty size, the encoder
// refused). The widget is deleted on every path, failures included; every
// call has its own widget, so renderings that overlap stay independent.
// `context` only ties the rendering to a screen: when it goes away during
// the delay the result is nothing.
QCoro::Task<std::optional<QByteArray>> renderPoster(QWidget* context,
                                                    std::function<QWidget*()> build,
                                                    std::chrono::milliseconds delay);

// The pixel ratio posters are captured at.
inline constexpr double kPosterPixelRatio = 3.0;

}  // namespace zr

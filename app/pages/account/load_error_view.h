// What an account screen shows in place of data its read could not get.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zr {

// The error text (secondary colour, centred, wrapped) over a "Retry" button
// that runs `onRetry`. Named "loadError"; the button is "retryButton".
QWidget* makeLoadError(const QString& message, std::function<void()> onRetry);

}  // namespace zr

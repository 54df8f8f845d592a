#pragma once

class QWidget;

namespace zr {

// The brand block of the sidebar and the mobile header: logo, "Tidewell",
// the "Alpha" pill and the green "MAINNET SYNC" status.
QWidget* makeBrandBlock(QWidget* parent);

// Starts decoding the brand logo (a 512 px picture, some milliseconds) on
// the thread pool; the first brand block drawn takes it from there.
void decodeBrandLogoAhead();

}  // namespace zr

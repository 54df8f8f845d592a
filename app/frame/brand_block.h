#pragma once

class QWidget;

namespace zr {

// The brand block of the sidebar and the mobile header: logo, "Tidewell",
// the "Alpha" pill and the green "MAINNET SYNC" status.
QWidget* makeBrandBlock(QWidget* parent);

}  // namespace zr

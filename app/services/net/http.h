// The one network access manager of the UI thread.
#pragma once

class QNetworkAccessManager;

namespace zr {

QNetworkAccessManager& http();

}  // namespace zr

#include "services/net/http.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace zr {

QNetworkAccessManager& http() {
  static QNetworkAccessManager* manager = [] {
    // Lives as long as the process: tearing it down with the application
    // races its own network thread at exit.
    auto* m = new QNetworkAccessManager;
    m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return m;
  }();
  return *manager;
}

}  // namespace zr

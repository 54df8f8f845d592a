/*
 * Hands callers one shared network manager, created on first use, owned by the application object,
 * refusing https-to-http redirects.
 */
#include "services/http.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace zr {

QNetworkAccessManager& http() {
  static QNetworkAccessManager* manager = [] {
    auto* m = new QNetworkAccessManager(QCoreApplication::instance());
    m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return m;
  }();
  return *manager;
}

}  // namespace zr

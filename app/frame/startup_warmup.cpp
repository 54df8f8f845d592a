#include "frame/startup_warmup.h"

#include "frame/brand_block.h"

#include <QFontDatabase>
#include <QFuture>
#include <QPromise>
#include <QSslSocket>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>

#include <functional>
#include <memory>

namespace zr {
namespace {

// Runs `work` on the shared thread pool; the future finishes with it. The
// pool waits for its threads when the application ends.
QFuture<void> runPooled(std::function<void()> work) {
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> done = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
    work();
    promise->finish();
  });
  return done;
}

}  // namespace

QCoro::Task<void> warmUpFirstScreen() {
  // The toolkit's font database, filled on first use from the system's
  // font configuration; its functions may be called from any thread.
  QFuture<void> fonts = runPooled([] { QFontDatabase::families(); });
  // The quote feed and the back-end are reached over TLS in production:
  // asking whether TLS is there loads and initialises the back-end.
  QFuture<void> tls = runPooled([] { QSslSocket::supportsSsl(); });
  // The sidebar's logo, taken by its first paint (not awaited here).
  decodeBrandLogoAhead();
  co_await fonts;
  co_await tls;
}

}  // namespace zr

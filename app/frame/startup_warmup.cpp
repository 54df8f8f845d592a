#include "frame/startup_warmup.h"

#include "frame/brand_block.h"

#include "core/pooled.h"

#include <QFontDatabase>
#include <QFuture>
#include <QSslSocket>
#include <qcoro/qcorofuture.h>

#include <functional>

namespace zr {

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

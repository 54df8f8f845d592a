/*
 * Turns a stored exception into the text a user sees, by rethrowing it and letting the matching
 * handler pick the message.
 */
#include "services/net/error_text.h"

#include "core/tr.h"
#include "services/net/api.h"

namespace zr {

ErrorWording ErrorWording::retryLater() { return {zr::tr(QStringLiteral("net_error_retry"))}; }

ErrorWording ErrorWording::updateFailed() { return {zr::tr(QStringLiteral("update_failed"))}; }

ErrorWording ErrorWording::detailedMessages() { return {zr::tr(QStringLiteral("request_failed")), true}; }

QString errorText(const std::exception_ptr& error, const ErrorWording& wording) {
  if (!error) return wording.otherwise;
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.message;
  } catch (const NetworkException& e) {
    // Without `detailed` this handler ends without returning, so control falls to the last return
    // and gives `otherwise`. A thrown object that is no std::exception ends there too.
    if (wording.detailed) return e.message;
  } catch (const DecodeException& e) {
    if (wording.detailed) return e.message;
  } catch (const std::exception& e) {
    if (wording.detailed) return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return wording.otherwise;
}

}  // namespace zr

// What a failed request says to the user. It lives beside the failures it
// reads (ApiException and the others of net/api.h): core/ may not include a
// service.
//
// A refusal of the server says its own message. For any other failure the
// areas word it differently: most give a fixed text (retry later, update
// failed), the messenger says what went wrong where it knows.
#pragma once

#include <QString>

#include <exception>

namespace zr {

struct ErrorWording {
  // The text for a failure that says nothing better.
  QString otherwise;
  // A network, decode or other failure says its own message.
  bool detailed = false;

  // "net_error_retry": finance and community.
  static ErrorWording retryLater();
  // "update_failed": the account's settings screens.
  static ErrorWording updateFailed();
  // The failure's own message, else "request_failed": the messenger.
  static ErrorWording detailedMessages();
};

// The text for `error` (null: the `otherwise` text).
QString errorText(const std::exception_ptr& error, const ErrorWording& wording);

}  // namespace zr

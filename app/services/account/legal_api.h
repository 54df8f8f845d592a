// The legal documents: "/api/legal/<name>" fetched directly (not through the
// JSON client), since the answer is an HTML page.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace zr {

struct LegalApi {
  // The document as text: only a 200 answer counts, decoded with the charset
  // its content type names, Latin-1 when it names none. Nothing for any
  // other status, a failed request, an unknown charset or invalid bytes.
  static QCoro::Task<std::optional<QString>> fetch(QString name);

  // The decoding rule of `fetch` on its own.
  static std::optional<QString> decodeBody(const QByteArray& body, const QByteArray& contentType);
};

}  // namespace zr

// Percent-encoding of the data put into request paths and queries. Every
// path segment or query value that comes from data or user input goes
// through one of these; plain values stay byte-identical.
#pragma once

#include <QByteArray>
#include <QString>

namespace zr {

// Everything but the unreserved characters A-Z a-z 0-9 - . _ ~ is encoded.
QString enc(const QString& value);

// URI-component encoding: like enc(), but also leaves ! ' ( ) * alone.
QString encComponent(const QString& value);

// A server path (optionally with a "?query") placed on `base`: the base's
// scheme, host and port, and its path followed by the address's path. The
// address is only ever a path here, so no value (such as "@other.host/x" or
// "//other.host/x") can change the host. An address whose path does not
// start with "/" still gets one where the base has no path.
QString onBase(const QString& base, const QString& address);

}  // namespace zr

namespace zr {

// Form-style query value: the UTF-8 bytes, with A-Z a-z 0-9 - . _ ~ kept,
// the space as "+", every other byte as "%XX" (upper-case hex).
QString encQueryPlus(const QString& value);

}  // namespace zr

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

}  // namespace zr

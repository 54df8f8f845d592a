// The cryptography of wallet pairing: X25519 key agreement, HKDF-SHA256,
// ChaCha20-Poly1305 envelopes, SHA-256 topics, and the Ed25519 identity that
// signs the relay's client-auth token. All of it over libsodium.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zr::wallet {

// Random bytes from the system's generator.
QByteArray randomBytes(int count);

// Lower-case hex of bytes, and back (nothing for text that is not even hex).
QString toHex(const QByteArray& bytes);
std::optional<QByteArray> fromHex(const QString& text);

// Base64url without padding (token parts), and base58 with the Bitcoin alphabet.
QByteArray base64Url(const QByteArray& bytes);
QString base58(const QByteArray& bytes);

// SHA-256 and HMAC-SHA256.
QByteArray sha256(const QByteArray& data);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);
// HKDF-SHA256: an empty salt stands for 32 zero bytes.
QByteArray hkdfSha256(const QByteArray& ikm, const QByteArray& salt, const QByteArray& info,
                      int length);

struct X25519KeyPair {
  QByteArray privateKey;  // 32 bytes
  QByteArray publicKey;   // 32 bytes
};
X25519KeyPair x25519Generate();
X25519KeyPair x25519FromPrivate(const QByteArray& privateKey);
// The raw shared secret; nothing for a bad or low-order peer key.
std::optional<QByteArray> x25519(const QByteArray& privateKey, const QByteArray& peerPublicKey);

// The symmetric key of a session: HKDF-SHA256 of the shared secret with no
// salt and empty info, 32 bytes.
std::optional<QByteArray> deriveSymKey(const QByteArray& privateKey, const QByteArray& peerPublicKey);
// A topic is the hex SHA-256 of its symmetric key.
QString topicOf(const QByteArray& symKey);

// ChaCha20-Poly1305 (IETF, 12-byte nonce, no associated data).
QByteArray aeadSeal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plain);
std::optional<QByteArray> aeadOpen(const QByteArray& key, const QByteArray& nonce,
                                   const QByteArray& sealed);

// Type-0 envelope: base64 of 0x00, a random 12-byte nonce and the sealed text.
QString sealEnvelope(const QByteArray& symKey, const QByteArray& plain,
                     const QByteArray& nonce = {});
// Nothing when the text is not a type-0 envelope or does not open with the key.
std::optional<QByteArray> openEnvelope(const QByteArray& symKey, const QString& envelope);

// Ed25519 identity from a 32-byte seed.
struct Ed25519KeyPair {
  QByteArray seed;       // 32 bytes
  QByteArray publicKey;  // 32 bytes
  QByteArray secretKey;  // 64 bytes (libsodium's form)
};
Ed25519KeyPair ed25519FromSeed(const QByteArray& seed);
QByteArray ed25519Sign(const Ed25519KeyPair& key, const QByteArray& message);
bool ed25519Verify(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature);

// "did:key:z" + base58 of the multicodec prefix 0xED 0x01 and the public key.
QString didKeyOf(const QByteArray& ed25519PublicKey);
// The Ed25519 public key named by a did:key; nothing for anything else.
std::optional<QByteArray> publicKeyOfDidKey(const QString& did);

// The relay's client-auth token: an EdDSA JWT with iss (the did:key), sub,
// aud, iat, exp and act "client_auth", in that order.
QString clientAuthToken(const Ed25519KeyPair& key, const QString& subject, const QString& audience,
                        qint64 issuedAt, qint64 expiresAt);

}  // namespace zr::wallet

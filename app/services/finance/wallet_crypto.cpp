/*
 * Wraps libsodium primitives in functions over QByteArray and QString, and builds the pairing
 * formats on top of them. A session key comes from X25519 followed by HKDF, its hash names the
 * topic, and envelopes are sealed under it. On the identity side a seed gives an Ed25519 pair,
 * whose public key becomes a did:key and whose secret key signs the token. Nothing is kept between
 * calls except the one-time start of the library. Malformed envelopes, peer keys and signatures
 * yield an empty optional or false, while a wrong size handed to sealing or seed expansion throws.
 */
#include "services/finance/wallet_crypto.h"

#include "core/json_writer.h"

#include <sodium.h>

#include <cstring>

#include <stdexcept>

namespace zr::wallet {

namespace {

// The function-local static runs sodium_init once, even when several threads arrive first
// together. A start done elsewhere returns 1, hence the test for >= 0. A failed start is
// remembered, so later calls throw too.
void ensureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not start");
}

// libsodium wants unsigned char pointers where Qt gives char. This overload does not detach; the
// one below goes through data(), which gives a shared array its own copy before it is written to.
const unsigned char* u(const QByteArray& b) {
  return reinterpret_cast<const unsigned char*>(b.constData());
}
unsigned char* u(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }

// A character's index is its digit value, so both directions depend on this order: '1' is 0 and
// 'z' is 57.
constexpr char kBase58Alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// For each character the number so far is multiplied by 58 and the digit added, with bytes as the
// places. "z2" first gives 39, then 57 * 58 + 1 = 3307, the bytes 0C EB. Leading '1' characters
// are counted apart, because a zero value would otherwise leave no byte: "12" gives 00 01.
std::optional<QByteArray> base58Decode(const QString& text) {
  QByteArray out;  // big-endian number, grown as digits come in
  int zeros = 0;
  bool leading = true;
  for (const QChar c : text) {
    // Code units from 128 up are refused before the cast could cut them down to a matching
    // character. strchr also finds the terminating zero, so a NUL needs the extra test on the next
    // line.
    const char* at = c.unicode() < 128 ? std::strchr(kBase58Alphabet, char(c.unicode())) : nullptr;
    if (!at || c.unicode() == 0) return std::nullopt;
    int carry = int(at - kBase58Alphabet);
    if (leading && carry == 0) {
      ++zeros;
      continue;
    }
    leading = false;
    for (int i = int(out.size()) - 1; i >= 0; --i) {
      carry += 58 * static_cast<unsigned char>(out[i]);
      out[i] = char(carry & 0xFF);
      carry >>= 8;
    }
    while (carry > 0) {
      out.prepend(char(carry & 0xFF));
      carry >>= 8;
    }
  }
  return QByteArray(zeros, '\0') + out;
}

}  // namespace

QByteArray randomBytes(int count) {
  ensureSodium();
  QByteArray out(count, '\0');
  randombytes_buf(out.data(), size_t(count));
  return out;
}

QString toHex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

// QByteArray::fromHex skips characters it does not know, so "zz12" would decode to one byte.
// Checking each character first makes such text fail instead.
std::optional<QByteArray> fromHex(const QString& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  for (const QChar c : text)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
      return std::nullopt;
  return QByteArray::fromHex(text.toLatin1());
}

QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The inverse of base58Decode: each byte multiplies the digits so far by 256 and is added in.
// Bytes 01 00 give the digits 24 and 4, lowest first, which are written in reverse as "5R".
// Leading zero bytes each become one '1'.
QString base58(const QByteArray& bytes) {
  int zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
  QList<int> digits;  // little-endian base-58 digits
  for (int i = zeros; i < bytes.size(); ++i) {
    int carry = static_cast<unsigned char>(bytes[i]);
    for (int& d : digits) {
      carry += d * 256;
      d = carry % 58;
      carry /= 58;
    }
    while (carry > 0) {
      digits << carry % 58;
      carry /= 58;
    }
  }
  QString out(zeros, QLatin1Char('1'));
  for (auto it = digits.crbegin(); it != digits.crend(); ++it)
    out += QLatin1Char(kBase58Alphabet[*it]);
  return out;
}

QByteArray sha256(const QByteArray& data) {
  ensureSodium();
  QByteArray out(crypto_hash_sha256_BYTES, '\0');
  crypto_hash_sha256(u(out), u(data), quint64(data.size()));
  return out;
}

// The multi-part interface is used because it takes a key of any length, which hkdfSha256 needs
// for its salt; the one-shot call expects exactly 32 bytes.
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
  ensureSodium();
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, u(key), size_t(key.size()));
  crypto_auth_hmacsha256_update(&state, u(data), quint64(data.size()));
  QByteArray out(crypto_auth_hmacsha256_BYTES, '\0');
  crypto_auth_hmacsha256_final(&state, u(out));
  // The state is derived from the key. sodium_memzero is not optimised away, as a plain memset on
  // a dying variable may be.
  sodium_memzero(&state, sizeof state);
  return out;
}

// First the salt keys an HMAC over ikm, then each round hashes the previous block, info and a
// counter byte under that result. The first round has no previous block. A length of 42 takes two
// rounds, 64 bytes, of which the first 42 are returned.
QByteArray hkdfSha256(const QByteArray& ikm, const QByteArray& salt, const QByteArray& info,
                      int length) {
  const QByteArray prk = hmacSha256(salt.isEmpty() ? QByteArray(32, '\0') : salt, ikm);
  QByteArray okm;
  QByteArray block;
  // The counter has to fit one byte, so 255 rounds of 32 bytes, 8160 in all, are the most this can
  // produce.
  for (int i = 1; okm.size() < length && i <= 255; ++i) {
    block = hmacSha256(prk, block + info + char(i));
    okm += block;
  }
  return okm.left(length);
}

// The private key has to be 32 bytes, since libsodium reads that many through the raw pointer.
X25519KeyPair x25519FromPrivate(const QByteArray& privateKey) {
  ensureSodium();
  X25519KeyPair pair{privateKey, QByteArray(crypto_scalarmult_BYTES, '\0')};
  crypto_scalarmult_base(u(pair.publicKey), u(pair.privateKey));
  return pair;
}

X25519KeyPair x25519Generate() { return x25519FromPrivate(randomBytes(crypto_scalarmult_SCALARBYTES)); }

std::optional<QByteArray> x25519(const QByteArray& privateKey, const QByteArray& peerPublicKey) {
  ensureSodium();
  if (privateKey.size() != crypto_scalarmult_SCALARBYTES ||
      peerPublicKey.size() != crypto_scalarmult_BYTES)
    return std::nullopt;
  QByteArray shared(crypto_scalarmult_BYTES, '\0');
  // This call fails when the product is all zeros, which would make the secret the same whatever
  // the private key was.
  if (crypto_scalarmult(u(shared), u(privateKey), u(peerPublicKey)) != 0) return std::nullopt;
  return shared;
}

// Both sides reach the same key, since X25519 gives one secret for either private key with the
// other's public key. HKDF then turns that curve point into evenly distributed key bytes.
std::optional<QByteArray> deriveSymKey(const QByteArray& privateKey, const QByteArray& peerPublicKey) {
  const std::optional<QByteArray> shared = x25519(privateKey, peerPublicKey);
  if (!shared) return std::nullopt;
  return hkdfSha256(*shared, {}, {}, 32);
}

QString topicOf(const QByteArray& symKey) { return toHex(sha256(symKey)); }

// The result is the ciphertext with a 16-byte tag after it, so 5 bytes become 21. A nonce must not
// be used twice under one key.
QByteArray aeadSeal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plain) {
  ensureSodium();
  if (key.size() != crypto_aead_chacha20poly1305_ietf_KEYBYTES ||
      nonce.size() != crypto_aead_chacha20poly1305_ietf_NPUBBYTES)
    throw std::invalid_argument("bad key or nonce size");
  QByteArray out(plain.size() + crypto_aead_chacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long length = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt(u(out), &length, u(plain), quint64(plain.size()),
                                            nullptr, 0, nullptr, u(nonce), u(key));
  out.resize(qsizetype(length));
  return out;
}

std::optional<QByteArray> aeadOpen(const QByteArray& key, const QByteArray& nonce,
                                   const QByteArray& sealed) {
  ensureSodium();
  if (key.size() != crypto_aead_chacha20poly1305_ietf_KEYBYTES ||
      nonce.size() != crypto_aead_chacha20poly1305_ietf_NPUBBYTES ||
      sealed.size() < crypto_aead_chacha20poly1305_ietf_ABYTES)
    return std::nullopt;
  QByteArray out(sealed.size(), '\0');
  unsigned long long length = 0;
  // A tag that does not match gives nothing, so the caller sees no bytes that were not
  // authenticated.
  if (crypto_aead_chacha20poly1305_ietf_decrypt(u(out), &length, nullptr, u(sealed),
                                                quint64(sealed.size()), nullptr, 0, u(nonce),
                                                u(key)) != 0)
    return std::nullopt;
  out.resize(qsizetype(length));
  return out;
}

QString sealEnvelope(const QByteArray& symKey, const QByteArray& plain, const QByteArray& nonce) {
  // A nonce given by the caller makes the envelope repeatable; it must be 12 bytes or aeadSeal
  // throws.
  const QByteArray iv = nonce.isEmpty() ? randomBytes(12) : nonce;
  const QByteArray bytes = QByteArray(1, '\0') + iv + aeadSeal(symKey, iv, plain);
  return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> openEnvelope(const QByteArray& symKey, const QString& envelope) {
  // Without the abort option Qt skips characters outside the base64 alphabet and decodes the rest.
  const auto decoded = QByteArray::fromBase64Encoding(envelope.toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const QByteArray bytes = *decoded;
  // The shortest envelope holds an empty text: 1 type byte, 12 of nonce and 16 of tag, 29 in all.
  if (bytes.size() < 1 + 12 + 16 || bytes[0] != 0) return std::nullopt;
  return aeadOpen(symKey, bytes.mid(1, 12), bytes.mid(13));
}

// The same seed gives the same pair each time, so storing the seed is enough to keep an identity.
Ed25519KeyPair ed25519FromSeed(const QByteArray& seed) {
  ensureSodium();
  if (seed.size() != crypto_sign_SEEDBYTES) throw std::invalid_argument("bad seed size");
  Ed25519KeyPair pair{seed, QByteArray(crypto_sign_PUBLICKEYBYTES, '\0'),
                      QByteArray(crypto_sign_SECRETKEYBYTES, '\0')};
  crypto_sign_seed_keypair(u(pair.publicKey), u(pair.secretKey), u(seed));
  return pair;
}

QByteArray ed25519Sign(const Ed25519KeyPair& key, const QByteArray& message) {
  ensureSodium();
  QByteArray sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(u(sig), nullptr, u(message), quint64(message.size()), u(key.secretKey));
  return sig;
}

bool ed25519Verify(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature) {
  ensureSodium();
  // libsodium reads fixed lengths from both pointers, so sizes are checked before the call.
  if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
    return false;
  return crypto_sign_verify_detached(u(signature), u(message), quint64(message.size()),
                                     u(publicKey)) == 0;
}

QString didKeyOf(const QByteArray& ed25519PublicKey) {
  static const QByteArray prefix("\xed\x01", 2);
  // The "z" is the multibase mark for this base58 alphabet and is not part of the encoded bytes.
  return QStringLiteral("did:key:z") + base58(prefix + ed25519PublicKey);
}

std::optional<QByteArray> publicKeyOfDidKey(const QString& did) {
  static const QString head = QStringLiteral("did:key:z");
  if (!did.startsWith(head)) return std::nullopt;
  const std::optional<QByteArray> bytes = base58Decode(did.mid(head.size()));
  // 34 bytes are the 2 of the prefix and the 32 of the key.
  if (!bytes || bytes->size() != 34 || !bytes->startsWith(QByteArray("\xed\x01", 2)))
    return std::nullopt;
  return bytes->mid(2);
}

QString clientAuthToken(const Ed25519KeyPair& key, const QString& subject, const QString& audience,
                        qint64 issuedAt, qint64 expiresAt) {
  OrderedJson header;
  header.add(QStringLiteral("alg"), QStringLiteral("EdDSA")).add(QStringLiteral("typ"), QStringLiteral("JWT"));
  OrderedJson claims;
  claims.add(QStringLiteral("iss"), didKeyOf(key.publicKey))
      .add(QStringLiteral("sub"), subject)
      .add(QStringLiteral("aud"), audience)
      .add(QStringLiteral("iat"), QJsonValue(issuedAt))
      .add(QStringLiteral("exp"), QJsonValue(expiresAt))
      .add(QStringLiteral("act"), QStringLiteral("client_auth"));
  // The signature covers exactly this text, so it is built once and used both for signing and in
  // the token. The issuer names the public key itself, which lets the receiver check the signature
  // without a lookup.
  const QByteArray signingInput = base64Url(header.toJson()) + '.' + base64Url(claims.toJson());
  return QString::fromLatin1(signingInput + '.' + base64Url(ed25519Sign(key, signingInput)));
}

}  // namespace zr::wallet

// The cryptography of wallet pairing against published vectors (RFC 5869
// case 1, RFC 7748, RFC 8439) and against values worked out independently
// with another implementation: the session key and topic of one fixed key
// pair, and the did:key and token signature of one fixed Ed25519 seed.
#include "services/finance/wallet_crypto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace zr::wallet;

namespace {
// Worked out with Python's "cryptography" package (X25519, HKDF, Ed25519).
#define ZR_FIXED_SESSION_KEY "249ba1f4a6d30a4f6b6418330f71c45332db98f8e8a68283c689176f0ae196a5"
#define ZR_FIXED_SESSION_TOPIC "f61da7cea5f38c544f00671b5219001608a9c4769cb4d64fedf011d8e37cbf8e"
#define ZR_FIXED_DID_KEY "did:key:z6MkraxZaSpcs3mQCRoL7WAeFRuc2hdKn3bpfh9hXXVUo8nZ"
#define ZR_FIXED_TOKEN_SIGNATURE \
  "XTXqAm3TwPssngWd2JPlx9pOQo1MgE0_lsi9W3PDtD3A2K1gr-aP_YVGCSofAWRotUiDZBFQxgKmrX82mDv2BA"
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }
}  // namespace

class TestWalletCrypto : public QObject {
  Q_OBJECT

 private slots:
  void hkdfRfc5869Case1() {
    const QByteArray okm = hkdfSha256(hex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"),
                                      hex("000102030405060708090a0b0c"),
                                      hex("f0f1f2f3f4f5f6f7f8f9"), 42);
    QCOMPARE(okm.toHex(), QByteArray("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"
                                     "34007208d5b887185865"));
  }

  void x25519Rfc7748() {
    // Section 6.1: Alice's and Bob's keys and their shared secret.
    const QByteArray alice = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const QByteArray bob = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    QCOMPARE(x25519FromPrivate(alice).publicKey.toHex(),
             QByteArray("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
    const QByteArray expected("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    QCOMPARE(x25519(alice, x25519FromPrivate(bob).publicKey)->toHex(), expected);
    QCOMPARE(x25519(bob, x25519FromPrivate(alice).publicKey)->toHex(), expected);
    // A low-order point gives no secret.
    QVERIFY(!x25519(alice, QByteArray(32, '\0')).has_value());
  }

  void aeadRfc8439() {
    // Section 2.8.2, without the associated data the envelope never uses:
    // the ciphertext is the same, the tag is checked by a round trip.
    const QByteArray key = hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    const QByteArray nonce = hex("070000004041424344454647");
    const QByteArray plain(
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
        "future, sunscreen would be it.");
    const QByteArray sealed = aeadSeal(key, nonce, plain);
    QCOMPARE(sealed.left(16).toHex(), QByteArray("d31a8d34648e60db7b86afbc53ef7ec2"));
    QCOMPARE(sealed.size(), plain.size() + 16);
    QCOMPARE(*aeadOpen(key, nonce, sealed), plain);
    QByteArray tampered = sealed;
    tampered[5] = char(tampered[5] ^ 1);
    QVERIFY(!aeadOpen(key, nonce, tampered).has_value());
  }

  void sessionKeyAndTopicOfFixedPair() {
    const QByteArray self = hex("a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf");
    const QByteArray peer = hex("c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf");
    const QByteArray key = *deriveSymKey(self, x25519FromPrivate(peer).publicKey);
    QCOMPARE(key.toHex(), QByteArray(ZR_FIXED_SESSION_KEY));
    QCOMPARE(topicOf(key), QStringLiteral(ZR_FIXED_SESSION_TOPIC));
    // Both sides arrive at the same key.
    QCOMPARE(*deriveSymKey(peer, x25519FromPrivate(self).publicKey), key);
  }

  void envelopeRoundTrip() {
    const QByteArray key = randomBytes(32);
    const QString sealed = sealEnvelope(key, "{\"id\":1}");
    const QByteArray raw = QByteArray::fromBase64(sealed.toLatin1());
    QCOMPARE(raw.at(0), '\0');
    QCOMPARE(raw.size(), 1 + 12 + 8 + 16);
    QCOMPARE(*openEnvelope(key, sealed), QByteArray("{\"id\":1}"));
    QVERIFY(!openEnvelope(randomBytes(32), sealed));  // another key
    QVERIFY(!openEnvelope(key, QStringLiteral("not base64!")));
    QByteArray typed = raw;
    typed[0] = 1;  // not a type-0 envelope
    QVERIFY(!openEnvelope(key, QString::fromLatin1(typed.toBase64())));
    QVERIFY(sealEnvelope(key, "x") != sealEnvelope(key, "x"));  // a fresh nonce each time
  }

  void identityAndToken() {
    const Ed25519KeyPair id =
        ed25519FromSeed(hex("0f0e0d0c0b0a09080706050403020100f0e0d0c0b0a090807060504030201000"));
    QCOMPARE(didKeyOf(id.publicKey), QStringLiteral(ZR_FIXED_DID_KEY));
    QCOMPARE(*publicKeyOfDidKey(didKeyOf(id.publicKey)), id.publicKey);
    const QString token = clientAuthToken(id, QStringLiteral("ab") + QString(62, QLatin1Char('0')),
                                          QStringLiteral("wss://relay.example"), 1700000000,
                                          1700086400);
    const QStringList parts = token.split(QLatin1Char('.'));
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0], QStringLiteral("eyJhbGciOiJFZERTQSIsInR5cCI6IkpXVCJ9"));
    const QByteArray claims = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
    QCOMPARE(claims, QByteArray("{\"iss\":\"" ZR_FIXED_DID_KEY "\",\"sub\":\"ab" +
                                QByteArray(62, '0') +
                                "\",\"aud\":\"wss://relay.example\",\"iat\":1700000000,"
                                "\"exp\":1700086400,\"act\":\"client_auth\"}"));
    QCOMPARE(parts[2], QStringLiteral(ZR_FIXED_TOKEN_SIGNATURE));
  }

  void base58Edges() {
    QCOMPARE(base58(QByteArray()), QString());
    QCOMPARE(base58(QByteArray(2, '\0') + "\x01"), QStringLiteral("112"));
    QCOMPARE(base58("hello world"), QStringLiteral("StV1DL6CwTryKyV"));
    QVERIFY(!publicKeyOfDidKey(QStringLiteral("did:key:z0OIl")));
  }
};

QTEST_GUILESS_MAIN(TestWalletCrypto)
#include "test_wallet_crypto.moc"

#pragma once
// Sealing of diagnostics records to the support server's X25519 key, and the
// canonical byte form and Ed25519 key loading used to check the server's
// signatures. Pure functions: no state, any thread.

#include <QByteArray>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "zel/errors.h"

namespace zel::diagcrypto {

// Shared with the support server: a record sealed with one pair opens only
// with the same pair.
inline constexpr char INFO[] = "korvane-diag-v1";  // HKDF info, 15 bytes
inline constexpr char AAD[] = "kv-diag1";          // AES-GCM associated data, 8 bytes

// A value with no JSON form in the canonical writer (zel/errors.h has no such kind yet).
class TypeError : public zel::Error {
 public:
  using Error::Error;
  QString kind() const override { return QStringLiteral("TypeError"); }
};

// Seals plaintext to the holder of the private key matching recipient_pub_hex
// (64 hex digits) and returns the base64 text of
// ephemeral public key (32) | nonce (12) | ciphertext | tag (16).
// Throws ValueError for a malformed key, RuntimeError when OpenSSL fails.
QString encrypt(const QString& recipient_pub_hex, const QByteArray& plaintext);

// encrypt with a given ephemeral private key (32 raw bytes) and nonce (12 bytes);
// encrypt draws both at random. Kept apart so known-answer vectors can pin them.
QString seal_with(const QString& recipient_pub_hex, const QByteArray& plaintext,
                  const QByteArray& ephemeral_private, const QByteArray& nonce);

// The reading side (support tools only). Any failure is a ValueError
// "cannot decrypt diagnostic record (<kind>)".
QByteArray decrypt(const QString& private_hex, const QString& blob_b64);

// A fresh X25519 key pair as (private hex, public hex), 64 lowercase digits each.
std::pair<QString, QString> new_keypair();

// HKDF-SHA256 of the shared secret, salt = eph followed by recipient, info = INFO;
// 32 bytes.
QByteArray key(const QByteArray& shared, const QByteArray& eph, const QByteArray& recipient);

// The JSON text of payload with keys sorted by code point at every depth,
// "," and ":" separators, non-ASCII as UTF-8, as bytes. Throws TypeError for
// a value without a JSON form (binary).
QByteArray canonical(const nlohmann::ordered_json& payload);

// An Ed25519 public key that can check signatures.
class Ed25519PublicKey {
 public:
  // True when signature is a valid Ed25519 signature of message under this key.
  bool verify(const QByteArray& signature, const QByteArray& message) const;

 private:
  friend Ed25519PublicKey public_from_hex(const QString& pub_hex);
  std::shared_ptr<void> pkey_;
};

// Loads 64 hex digits (white space around them allowed) as a raw Ed25519
// public key; ValueError when the text is not hex or not 32 bytes.
Ed25519PublicKey public_from_hex(const QString& pub_hex);

}  // namespace zel::diagcrypto

/*
 * Makes an Ed25519 key pair in memory, keeps its public half as hex and signs reset payloads with
 * the private half. The long code and the JSON reply both go through sign, so for one machine and
 * nonce they carry the same signature, once in Base32 and once in Base64.
 */
#include "tests/support/reset_signer.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/login/base32.h"
#include "zel/system/diagcrypto.h"

namespace test_support {

namespace {

// Shared by sign and reply, so the body sent is built from the same fields that were signed.
nlohmann::ordered_json payload(const QString& machine, const QString& nonce) {
  return {{"t", "pwreset"}, {"machine", machine.toStdString()}, {"nonce", nonce.toStdString()}};
}

}  // namespace

ResetSigner::ResetSigner() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!key) throw std::runtime_error("no Ed25519 key");
  // The member is a void pointer, so the deleter casts back to the OpenSSL type; copies of a
  // signer share the one key.
  key_.reset(key, [](void* k) { EVP_PKEY_free(static_cast<EVP_PKEY*>(k)); });
  unsigned char pub[32];
  size_t len = sizeof pub;
  EVP_PKEY_get_raw_public_key(key, pub, &len);
  public_hex_ = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pub), int(len)).toHex());
}

QByteArray ResetSigner::sign(const QString& machine, const QString& nonce) const {
  const QByteArray message = zel::diagcrypto::canonical(payload(machine, nonce));
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char sig[64];
  size_t len = sizeof sig;
  // No digest is named because Ed25519 hashes inside its one-shot signing call.
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_.get()));
  EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
  EVP_MD_CTX_free(ctx);
  return QByteArray(reinterpret_cast<const char*>(sig), int(len));
}

QString ResetSigner::long_code(const QString& machine, const QString& nonce) const {
  QByteArray text = app::login::base32::encode(sign(machine, nonce));
  while (text.endsWith('=')) text.chop(1);
  return QStringLiteral("PW-") + QString::fromLatin1(text);
}

std::string ResetSigner::reply(const QString& machine, const QString& nonce) const {
  return nlohmann::ordered_json{{"payload", payload(machine, nonce)}, {"sig", sign(machine, nonce).toBase64().toStdString()}}
      .dump();
}

}  // namespace test_support

/*
 * Seals bytes to an X25519 public key, opens them again, and checks Ed25519 signatures, with
 * OpenSSL doing the cryptography. Sealing agrees a secret between an ephemeral key and the
 * recipient, derives an AES-256-GCM key from it, and puts the ephemeral public key and nonce ahead
 * of the ciphertext. Opening reads those two back and repeats the agreement from the private side,
 * so both sides must build the salt in the same order. Failures on the opening path are turned
 * into one form of ValueError in decrypt.
 */
#include "zel/system/diagcrypto.h"

#include "zel/pycompat/pyjson.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <cstring>
#include <optional>

namespace zel::diagcrypto {
namespace {

// Fits the raw X25519 and Ed25519 keys, the shared secret and the AES-256 key alike.
constexpr int KEY_LEN = 32;
constexpr int NONCE_LEN = 12;
constexpr int TAG_LEN = 16;

// Raised inside decrypt; its name ends up in the one message decrypt gives.
struct Failure {
  // Must point to a string literal, since nothing here owns or copies the characters.
  const char* name;
};

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
// The non-const data() detaches first, so writing through this pointer cannot change another
// QByteArray that shares the buffer.
unsigned char* bytes(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }

// Strict hex: every character a hex digit, an even count; nullopt otherwise.
std::optional<QByteArray> from_hex(const QString& text) {
  // QByteArray::fromHex skips characters that are not hex, so bad text has to be refused
  // beforehand or it would come back shortened. Empty text passes and gives an empty array, which
  // the callers' length checks then refuse.
  if (text.size() % 2 != 0) return std::nullopt;
  for (QChar c : text)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return std::nullopt;
  return QByteArray::fromHex(text.toLatin1());
}

// Turns 64 hex digits into 32 bytes; what names the key in the error text.
QByteArray key_bytes(const QString& hex, const char* what) {
  auto raw = from_hex(hex);
  if (!raw) throw ValueError(QStringLiteral("%1 is not hex").arg(QLatin1String(what)));
  if (raw->size() != KEY_LEN) throw ValueError(QStringLiteral("%1 must be 32 bytes").arg(QLatin1String(what)));
  return *raw;
}

// Strict base64 (standard alphabet, padding required and only at the end).
std::optional<QByteArray> from_base64(const QString& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // For "TQ==" pad is 2 and the loop checks T and Q. With three "=" at the end, the first falls
  // inside the checked range and the text is refused.
  const qsizetype pad = text.endsWith(QLatin1String("==")) ? 2 : text.endsWith(u'=') ? 1 : 0;
  for (qsizetype i = 0; i < text.size() - pad; ++i) {
    const QChar c = text[i];
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/'))
      return std::nullopt;
  }
  auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

// The holder is null when OpenSSL refuses the bytes, so callers test it before use.
Pkey raw_public(int type, const QByteArray& raw) {
  return Pkey(EVP_PKEY_new_raw_public_key(type, nullptr, bytes(raw), raw.size()), &EVP_PKEY_free);
}

Pkey raw_private(int type, const QByteArray& raw) {
  return Pkey(EVP_PKEY_new_raw_private_key(type, nullptr, bytes(raw), raw.size()), &EVP_PKEY_free);
}

// The raw 32-byte public encoding of an X25519 key.
QByteArray raw(EVP_PKEY* key) {
  QByteArray out(KEY_LEN, '\0');
  size_t len = KEY_LEN;
  if (EVP_PKEY_get_raw_public_key(key, bytes(out), &len) != 1 || len != KEY_LEN) return {};
  return out;
}

// Gives an empty array on failure. encrypt passes the result straight on, and seal_with then
// refuses it as a bad ephemeral key.
QByteArray raw_private_of(EVP_PKEY* key) {
  QByteArray out(KEY_LEN, '\0');
  size_t len = KEY_LEN;
  if (EVP_PKEY_get_raw_private_key(key, bytes(out), &len) != 1 || len != KEY_LEN) return {};
  return out;
}

QByteArray exchange(EVP_PKEY* own, EVP_PKEY* peer) {
  PkeyCtx ctx(EVP_PKEY_CTX_new(own, nullptr), &EVP_PKEY_CTX_free);
  // Goes in as the room in the buffer and comes back as the bytes written, hence the second check
  // against KEY_LEN.
  size_t len = KEY_LEN;
  QByteArray shared(KEY_LEN, '\0');
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer) != 1 ||
      EVP_PKEY_derive(ctx.get(), bytes(shared), &len) != 1 || len != KEY_LEN)
    return {};
  return shared;
}

// Returns the ciphertext followed by the tag: 100 bytes of plaintext give 116, with the tag
// starting at offset 100. k and nonce are read by pointer without a length check, so they must
// hold 32 and 12 bytes.
QByteArray gcm_seal(const QByteArray& k, const QByteArray& nonce, const QByteArray& plaintext) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  QByteArray out(plaintext.size() + TAG_LEN, '\0');
  int len = 0;
  // The order matters: the cipher is chosen first, then the nonce length, and then key and nonce
  // are loaded. The associated data goes in with a null output before any plaintext; it is
  // authenticated but not stored in the result.
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_LEN, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(k), bytes(nonce)) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(AAD),
                              int(std::strlen(AAD))) == 1;
  // Empty plaintext skips this step, and the result is the 16-byte tag alone.
  if (ok && !plaintext.isEmpty())
    ok = EVP_EncryptUpdate(ctx.get(), bytes(out), &len, bytes(plaintext), int(plaintext.size())) == 1;
  // GCM has its tag ready only after the final call, which itself writes no ciphertext.
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), bytes(out) + plaintext.size(), &len) == 1 &&
       EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TAG_LEN, bytes(out) + plaintext.size()) == 1;
  if (!ok) throw RuntimeError(QStringLiteral("AES-GCM sealing failed"));
  return out;
}

// Reverses gcm_seal with the same set-up order and associated data. A wrong key, nonce or
// associated data shows up as a tag mismatch.
QByteArray gcm_open(const QByteArray& k, const QByteArray& nonce, const QByteArray& sealed) {
  if (sealed.size() < TAG_LEN) throw Failure{"InvalidTag"};
  const qsizetype n = sealed.size() - TAG_LEN;
  QByteArray tag = sealed.right(TAG_LEN);
  QByteArray out(n, '\0');
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_LEN, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(k), bytes(nonce)) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(AAD),
                              int(std::strlen(AAD))) == 1;
  if (ok && n > 0) ok = EVP_DecryptUpdate(ctx.get(), bytes(out), &len, bytes(sealed), int(n)) == 1;
  // The expected tag must be set before the final call, which does the comparison.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAG_LEN, bytes(tag)) == 1;
  if (!ok) throw Failure{"ValueError"};
  // Until this call succeeds, out holds unauthenticated bytes, so it must not be returned or used
  // earlier.
  if (EVP_DecryptFinal_ex(ctx.get(), bytes(out) + n, &len) != 1) throw Failure{"InvalidTag"};
  return out;
}

// Checks the text encodings and lengths before the key agreement. The names given to Failure end
// up in decrypt's message, so changing one changes what the caller reads.
QByteArray open(const QString& private_hex, const QString& blob_b64) {
  auto blob = from_base64(blob_b64);
  if (!blob) throw Failure{"Error"};
  auto priv_raw = from_hex(private_hex);
  if (!priv_raw || priv_raw->size() != KEY_LEN) throw Failure{"ValueError"};
  Pkey priv = raw_private(EVP_PKEY_X25519, *priv_raw);
  if (!priv) throw Failure{"ValueError"};
  // At least 44 bytes are needed for the ephemeral key and nonce. A blob of 44 to 59 bytes gets
  // past here and fails in gcm_open for want of a whole tag, so the shortest that can open is 60.
  if (blob->size() < KEY_LEN + NONCE_LEN) throw Failure{"ValueError"};
  const QByteArray eph_raw = blob->left(KEY_LEN);
  const QByteArray nonce = blob->mid(KEY_LEN, NONCE_LEN);
  Pkey eph = raw_public(EVP_PKEY_X25519, eph_raw);
  if (!eph) throw Failure{"ValueError"};
  const QByteArray shared = exchange(priv.get(), eph.get());
  if (shared.isEmpty()) throw Failure{"ValueError"};
  // The recipient's public key is computed from the private one, so the salt matches the one used
  // in sealing without the caller supplying it.
  return gcm_open(key(shared, eph_raw, raw(priv.get())), nonce, blob->mid(KEY_LEN + NONCE_LEN));
}

}  // namespace

QByteArray key(const QByteArray& shared, const QByteArray& eph, const QByteArray& recipient) {
  // Putting both public keys in the salt ties the derived key to this pair. Swapping their order
  // would give another key, and existing records would no longer open.
  const QByteArray salt = eph + recipient;
  QByteArray out(KEY_LEN, '\0');
  PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr), &EVP_PKEY_CTX_free);
  size_t len = KEY_LEN;
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) != 1 ||
      EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), bytes(salt), int(salt.size())) != 1 ||
      EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), bytes(shared), int(shared.size())) != 1 ||
      EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char*>(INFO), int(std::strlen(INFO))) != 1 ||
      EVP_PKEY_derive(ctx.get(), bytes(out), &len) != 1 || len != KEY_LEN)
    throw RuntimeError(QStringLiteral("HKDF failed"));
  return out;
}

// The same ephemeral key, recipient and nonce give the same AES key and nonce, so a caller must
// not seal two different plaintexts with one such set: GCM loses its protection when a nonce
// repeats under a key.
QString seal_with(const QString& recipient_pub_hex, const QByteArray& plaintext, const QByteArray& ephemeral_private,
                  const QByteArray& nonce) {
  const QByteArray recipient_raw = key_bytes(recipient_pub_hex, "recipient key");
  Pkey recipient = raw_public(EVP_PKEY_X25519, recipient_raw);
  if (!recipient) throw ValueError(QStringLiteral("recipient key cannot be loaded"));
  Pkey eph = raw_private(EVP_PKEY_X25519, ephemeral_private);
  // The nonce length is checked here because gcm_seal reads 12 bytes through a bare pointer.
  if (!eph || nonce.size() != NONCE_LEN) throw ValueError(QStringLiteral("bad ephemeral key or nonce"));
  const QByteArray eph_raw = raw(eph.get());
  const QByteArray shared = exchange(eph.get(), recipient.get());
  if (eph_raw.isEmpty() || shared.isEmpty()) throw RuntimeError(QStringLiteral("key agreement failed"));
  // For 100 bytes of plaintext this is 32 + 12 + 116 = 160 bytes, or 216 base64 characters.
  const QByteArray sealed = eph_raw + nonce + gcm_seal(key(shared, eph_raw, recipient_raw), nonce, plaintext);
  return QString::fromLatin1(sealed.toBase64());
}

QString encrypt(const QString& recipient_pub_hex, const QByteArray& plaintext) {
  // The result is dropped: the call is made so that a malformed recipient key is reported before a
  // key pair is generated.
  key_bytes(recipient_pub_hex, "recipient key");
  PkeyCtx gen(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr), &EVP_PKEY_CTX_free);
  EVP_PKEY* fresh = nullptr;
  if (!gen || EVP_PKEY_keygen_init(gen.get()) != 1 || EVP_PKEY_keygen(gen.get(), &fresh) != 1)
    throw RuntimeError(QStringLiteral("key generation failed"));
  // Takes ownership of the generated key, which is then freed on every way out, exceptions
  // included.
  Pkey eph(fresh, &EVP_PKEY_free);
  QByteArray nonce(NONCE_LEN, '\0');
  if (RAND_bytes(bytes(nonce), NONCE_LEN) != 1) throw RuntimeError(QStringLiteral("no random nonce"));
  return seal_with(recipient_pub_hex, plaintext, raw_private_of(eph.get()), nonce);
}

QByteArray decrypt(const QString& private_hex, const QString& blob_b64) {
  try {
    return open(private_hex, blob_b64);
  } catch (const Failure& f) {
    throw ValueError(QStringLiteral("cannot decrypt diagnostic record (%1)").arg(QLatin1String(f.name)));
  } catch (const zel::Error& e) {
    throw ValueError(QStringLiteral("cannot decrypt diagnostic record (%1)").arg(e.kind()));
  }
}

std::pair<QString, QString> new_keypair() {
  PkeyCtx gen(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr), &EVP_PKEY_CTX_free);
  EVP_PKEY* fresh = nullptr;
  if (!gen || EVP_PKEY_keygen_init(gen.get()) != 1 || EVP_PKEY_keygen(gen.get(), &fresh) != 1)
    throw RuntimeError(QStringLiteral("key generation failed"));
  Pkey pair(fresh, &EVP_PKEY_free);
  return {QString::fromLatin1(raw_private_of(pair.get()).toHex()), QString::fromLatin1(raw(pair.get()).toHex())};
}

// Signatures cover exact bytes, so a change in key order, spacing or escaping here would make a
// signature over the same payload fail.
QByteArray canonical(const nlohmann::ordered_json& payload) {
  try {
    return QByteArray::fromStdString(pyjson::canonical(payload));
  } catch (const ValueError& e) {
    // Only a value with no JSON form gets here.
    throw TypeError(e.message());
  }
}

Ed25519PublicKey public_from_hex(const QString& pub_hex) {
  // The hex check accepts no white space, so it is trimmed off first.
  const QByteArray raw_key = key_bytes(pub_hex.trimmed(), "public key");
  Pkey loaded = raw_public(EVP_PKEY_ED25519, raw_key);
  if (!loaded) throw ValueError(QStringLiteral("public key cannot be loaded"));
  Ed25519PublicKey out;
  // The void pointer keeps OpenSSL types out of the header, and the deleter restores the type to
  // free the key. Copies of the object share one key, freed with the last of them.
  out.pkey_ = std::shared_ptr<void>(loaded.release(), [](void* p) { EVP_PKEY_free(static_cast<EVP_PKEY*>(p)); });
  return out;
}

bool Ed25519PublicKey::verify(const QByteArray& signature, const QByteArray& message) const {
  // A default-constructed key holds nothing and accepts no signature.
  if (!pkey_) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so no digest is named and the message goes in as a whole.
  // Comparing with 1 matters because OpenSSL may report errors as negative values, which would
  // otherwise count as true.
  return ctx &&
         EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(pkey_.get())) == 1 &&
         EVP_DigestVerify(ctx.get(), bytes(signature), signature.size(), bytes(message), message.size()) == 1;
}

}  // namespace zel::diagcrypto

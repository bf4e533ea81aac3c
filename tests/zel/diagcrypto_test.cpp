/*
 * Checks sealing, opening, key derivation, canonical JSON and Ed25519 verification against fixed
 * vectors from diag/vectors.json, which are parsed once and shared by the tests. seal_with is
 * given the ephemeral key and nonce from the vectors, so its output can be compared exactly.
 * encrypt gives a different blob on each call, so its output is checked by size and by opening it
 * again. Failures of opening are compared by message, through decrypt_error.
 */
#include "zel/system/diagcrypto.h"

#include <gtest/gtest.h>

#include <QFile>
#include "tests/support/test_data.h"

using namespace zel::diagcrypto;
using json = nlohmann::ordered_json;

namespace {

// Made once by tools/gen_diag_vectors.py with python3-cryptography.
const json& vectors() {
  // The lambda runs on the first call only. If it throws, v stays uninitialized and the next call
  // tries again, so each test that needs the vectors fails with the same cause.
  static const json v = [] {
    QFile f(fixtures::test_data(QStringLiteral("diag/vectors.json")));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("vectors.json missing");
    return json::parse(f.readAll().toStdString());
  }();
  return v;
}

QString str(const json& j) { return QString::fromStdString(j.get<std::string>()); }
QByteArray hex(const json& j) { return QByteArray::fromHex(QByteArray::fromStdString(j.get<std::string>())); }

std::string decrypt_error(const QString& priv, const QString& blob) {
  try {
    decrypt(priv, blob);
  } catch (const zel::ValueError& e) {
    return e.message().toStdString();
  }
  // This text matches no expected message, so a blob that opens when it should not still fails the
  // comparison.
  return "no error";
}

}  // namespace

TEST(DiagCrypto, ConstantsHaveTheirFixedLengthsAndMatchTheVectors) {
  EXPECT_EQ(std::strlen(INFO), 15u);
  EXPECT_EQ(std::strlen(AAD), 8u);
  EXPECT_EQ(vectors()["info"], INFO);
  EXPECT_EQ(vectors()["aad"], AAD);
}

TEST(DiagCrypto, SealingMatchesTheIndependentImplementationByteForByte) {
  const QString pub = str(vectors()["recipient_public"]);
  for (const auto& v : vectors()["seal"]) {
    EXPECT_EQ(seal_with(pub, hex(v["plaintext_hex"]), hex(v["ephemeral_private"]), hex(v["nonce"])), str(v["blob"]));
  }
}

TEST(DiagCrypto, OpensRecordsSealedByTheIndependentImplementation) {
  const QString priv = str(vectors()["recipient_private"]);
  for (const auto& v : vectors()["seal"]) EXPECT_EQ(decrypt(priv, str(v["blob"])), hex(v["plaintext_hex"]));
}

TEST(DiagCrypto, KeyDerivationMatchesVectors) {
  for (const auto& v : vectors()["hkdf"])
    EXPECT_EQ(key(hex(v["shared"]), hex(v["eph"]), hex(v["recipient"])), hex(v["key"]));
}

TEST(DiagCrypto, SizesAndFreshnessOfSealedRecords) {
  auto [priv, pub] = new_keypair();
  EXPECT_EQ(priv.size(), 64);
  EXPECT_EQ(pub.size(), 64);
  const QString empty = encrypt(pub, {});
  // Sealing adds 60 bytes to the plaintext, and Base64 turns 60 bytes into 60 / 3 * 4 = 80
  // characters.
  EXPECT_EQ(empty.size(), 80);
  EXPECT_EQ(QByteArray::fromBase64(empty.toLatin1()).size(), 60);
  EXPECT_TRUE(decrypt(priv, empty).isEmpty());
  const QByteArray text(200, 'x');
  const QString a = encrypt(pub, text), b = encrypt(pub, text);
  // 200 + 60 = 260 bytes need 87 groups of three, so 87 * 4 = 348 characters with padding.
  EXPECT_EQ(a.size(), 348);
  EXPECT_NE(a, b);
  EXPECT_EQ(decrypt(priv, a), text);
  EXPECT_EQ(decrypt(priv, b), text);
}

TEST(DiagCrypto, EveryAlteredByteFailsWithTheOneMessage) {
  const QString priv = str(vectors()["recipient_private"]);
  const QByteArray blob = QByteArray::fromBase64(vectors()["seal"][1]["blob"].get<std::string>().c_str());
  for (qsizetype i = 0; i < blob.size(); ++i) {
    QByteArray bad = blob;
    bad[i] = char(bad[i] ^ 0x01);
    const std::string msg = decrypt_error(priv, QString::fromLatin1(bad.toBase64()));
    // rfind with position 0 is a starts-with test. Only the prefix is compared, leaving the cause
    // in brackets open for each byte.
    EXPECT_EQ(msg.rfind("cannot decrypt diagnostic record (", 0), 0u) << "byte " << i << ": " << msg;
  }
}

TEST(DiagCrypto, FailuresOfOpeningNameTheirCause) {
  const json& v = vectors();
  const QString priv = str(v["recipient_private"]);
  const QString good = str(v["seal"][1]["blob"]);
  // The cause in brackets depends on how far opening gets. Bad Base64 text or a lost last
  // character gives Error, while a private key that is too short or not hex gives ValueError. A
  // blob of 43 bytes is too short to be tried, but one of 50 bytes reaches the tag check and fails
  // there.
  struct Case {
    QString priv, blob;
    std::string message;
  } cases[] = {
      {str(v["other_private"]), good, "cannot decrypt diagnostic record (InvalidTag)"},
      {priv, str(v["wrong_params"][0]), "cannot decrypt diagnostic record (InvalidTag)"},
      {priv, str(v["wrong_params"][1]), "cannot decrypt diagnostic record (InvalidTag)"},
      {priv, good.left(good.size() - 4) + "!!!!", "cannot decrypt diagnostic record (Error)"},
      {priv, good.left(good.size() - 1), "cannot decrypt diagnostic record (Error)"},
      {priv.left(62), good, "cannot decrypt diagnostic record (ValueError)"},
      {"zz" + priv.mid(2), good, "cannot decrypt diagnostic record (ValueError)"},
      {priv, QString::fromLatin1(QByteArray(43, 'a').toBase64()), "cannot decrypt diagnostic record (ValueError)"},
      {priv, QString(), "cannot decrypt diagnostic record (ValueError)"},
      {priv, QString::fromLatin1(QByteArray(50, 'a').toBase64()), "cannot decrypt diagnostic record (InvalidTag)"},
  };
  for (const auto& c : cases) EXPECT_EQ(decrypt_error(c.priv, c.blob), c.message) << c.blob.toStdString();
}

TEST(DiagCrypto, MalformedRecipientKeysAreRefused) {
  const QString pub = str(vectors()["recipient_public"]);
  // In turn: one digit short, one too many, the right length with a non-hex digit, valid hex for
  // only 31 bytes, and empty.
  for (const QString& bad : {pub.left(63), pub + "0", pub.left(63) + "g", pub.left(62), QString()})
    EXPECT_THROW(encrypt(bad, "x"), zel::ValueError) << bad.toStdString();
}

TEST(DiagCrypto, CanonicalFormMatchesVectorsAndTheDocumentedBytes) {
  for (const auto& v : vectors()["canonical"]) EXPECT_EQ(canonical(v["payload"]), hex(v["bytes_hex"])) << v["payload"].dump();
  // The keys go in as b, a and come out sorted, although ordered_json keeps insertion order. The
  // accented letter stays raw UTF-8 (C3 A9), and no blanks are written.
  EXPECT_EQ(canonical(json{{"b", 1}, {"a", "\u00e9"}}).toHex(' ').toUpper(),
            "7B 22 61 22 3A 22 C3 A9 22 2C 22 62 22 3A 31 7D");
  EXPECT_EQ(canonical(json::object()), "{}");
  // A binary value has no JSON form, so it must throw rather than be written in some made-up way.
  EXPECT_THROW(canonical(json{{"x", json::binary({1, 2})}}), TypeError);
}

TEST(DiagCrypto, Ed25519SignaturesOfTheServerVerify) {
  const json& e = vectors()["ed25519"];
  const QString pub = str(e["public"]);
  const QByteArray sig = hex(e["signature"]);
  const QByteArray message = canonical(e["payload"]);
  EXPECT_TRUE(public_from_hex(pub).verify(sig, message));
  EXPECT_TRUE(public_from_hex("  \n" + pub + "\r\n ").verify(sig, message));
  QByteArray tampered = message;
  tampered[5] = 'X';
  EXPECT_FALSE(public_from_hex(pub).verify(sig, tampered));
  // A signature of the wrong length is answered with false, not with an exception.
  EXPECT_FALSE(public_from_hex(pub).verify(sig.left(63), message));
}

TEST(DiagCrypto, MalformedPublicKeysAreValueErrors) {
  const QString pub = str(vectors()["ed25519"]["public"]);
  // The last value is only blanks. Surrounding whitespace is allowed, as the signature test shows,
  // but an empty key is not.
  for (const QString& bad : {pub.left(62), pub + "00", pub.left(63) + "x", QString("  ")})
    EXPECT_THROW(public_from_hex(bad), zel::ValueError) << bad.toStdString();
}

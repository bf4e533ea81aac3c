#pragma once
// The support server's side of a password reset, for tests: an Ed25519 key
// pair made at run time, long codes signed with it, and the signed reply of
// the short-code check.

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>

namespace test_support {

class ResetSigner {
 public:
  ResetSigner();
  // The public key as 64 lower-case hex digits.
  const QString& public_hex() const { return public_hex_; }
  // The signature over the canonical reset payload of machine and nonce.
  QByteArray sign(const QString& machine, const QString& nonce) const;
  // "PW-" and the Base32 text of that signature, without its final "=".
  QString long_code(const QString& machine, const QString& nonce) const;
  // The JSON body of an accepting short-code reply.
  std::string reply(const QString& machine, const QString& nonce) const;

 private:
  std::shared_ptr<void> key_;
  QString public_hex_;
};

}  // namespace test_support

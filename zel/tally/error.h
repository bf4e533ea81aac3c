#pragma once
#include "zel/errors.h"

namespace zel::tally {

// The failure of every Tally operation. The message is written for the user;
// `reason` is a short code ("remote", "closed", "timeout", "http_500",
// "unavailable", "not_tally", "stopped" (the user stopped waiting), "cut_off",
// "empty_reply", "not_vouchers", "tally_error", "not_believed" (a reading that
// contradicts what is known to be in Tally) or empty) that never holds an
// address, a request or a reply, so it is what logs and diagnostics record.
class TallyError : public Error {
 public:
  explicit TallyError(const QString& msg, const QString& reason = QString()) : Error(msg), reason_(reason) {}
  QString kind() const override { return QStringLiteral("TallyError"); }
  const QString& reason() const { return reason_; }

 private:
  QString reason_;
};

}  // namespace zel::tally

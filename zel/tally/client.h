#pragma once
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/tally/bill_rows.h"
#include "zel/tally/daybook.h"
#include "zel/tally/endpoint.h"
#include "zel/tally/error.h"
#include "zel/tally/name_map.h"
#include "zel/tally/xmltext.h"

namespace zel::tally {

// The client of TallyPrime's XML-over-HTTP service on this computer. Every
// request goes through post(); each call blocks its thread for one exchange
// (two for bank_ledgers) and keeps no connection.
class TallyClient {
 public:
  // One way of asking for the vouchers of a period: its name (in saved reply
  // files, logs and diagnosis lines) and its request builder.
  struct Method {
    QString name;
    QString (*build)(const TallyClient& client, const QDate& frm, const QDate& to);
  };
  // The Day Book request styles in the order they are tried. TallyPrime
  // installations differ in which of them they answer with ledger lines.
  static const std::array<Method, 6> METHODS;

  // The address is `url`, or local_url() when none or empty, accepted by the
  // local check (TallyError "remote" otherwise). Nothing is sent.
  explicit TallyClient(const std::optional<QString>& url = std::nullopt,
                       const std::optional<QString>& company = std::nullopt, int timeout = 120);

  const QString& url() const { return url_; }
  const std::optional<QString>& company() const { return company_; }
  int timeout() const { return timeout_; }
  // Every later request of this client (and of its copies) reports to
  // `watch` and ends when it says stop; none: requests wait their time-out.
  void watch_requests(std::shared_ptr<endpoint::RequestWatch> watch) { watch_ = std::move(watch); }
  // The largest reply every later request of this client (and of its copies)
  // takes, in MB; a longer one fails with TallyError "too_large".
  void limit_replies(int mb) { reply_mb_ = mb; }
  int reply_limit() const { return reply_mb_; }

  // Sends the request as UTF-8, without the characters XML cannot hold; the
  // reply decoded (UTF-8, else UTF-16, else Latin-1) and sanitised. Transport
  // failures leave as TallyError.
  QString post(const QString& xml) const;
  // The same reply handed to `take` a piece at a time, each decoded and
  // sanitised: a piece ends where a "</VOUCHER>" end tag does, or where the
  // reply does, so that every voucher lies whole in one piece. A reply in
  // UTF-16, or in neither UTF-16 nor UTF-8, is one piece.
  void post_in_pieces(const QString& xml, const std::function<void(QString& piece)>& take) const;
  bool ping() const;

  // The static-variables block of the master-data requests: export format,
  // company when set, and each date given as dd-Mon-yyyy.
  QString static_block(const std::optional<QDate>& frm = std::nullopt, const std::optional<QDate>& to = std::nullopt) const;
  // The block of the Day Book requests: both dates (yyyymmdd with `iso`), then `extra`.
  QString static_raw(const QDate& frm, const QDate& to, bool iso = false, const QString& extra = QString()) const;

  QStringList list_companies() const;
  NameMap list_ledgers() const;
  NameMap list_groups() const;
  // Voucher type -> base type (its own name when Tally reports no parent).
  NameMap list_voucher_types() const;
  // Ledgers under the bank groups, else those named after a bank; sorted.
  QStringList bank_ledgers() const;
  // Positive for money in the bank as per the books; none when unreadable.
  std::optional<Decimal> ledger_closing_balance(const QString& ledger, const QDate& to) const;

  ImportResult import_xml(const QString& xml) const;

  // The ledgers whose balances Tally keeps bill by bill.
  QSet<QString> billwise_ledgers() const;
  // The open bills of `party` as on `as_on`, read with a report defined in
  // the request, in reply order; rows of other parties are left out. A reply
  // that holds no bill and reads as an error raises TallyError.
  std::vector<BillRow> party_bills(const QString& party, const QDate& as_on) const;

  // The Day Book request styles' builders; the dates go in unchanged,
  // dd-Mon-yyyy or, with `iso`, yyyymmdd.
  QString req_daybook_prime(const QDate& frm, const QDate& to, bool iso = false) const;
  QString req_daybook_legacy(const QDate& frm, const QDate& to, bool iso = false) const;
  QString req_collection(const QDate& frm, const QDate& to, bool iso = false, bool native = false) const;

  // The vouchers of the period: the request styles in turn, the remembered one
  // first, until a reply holds vouchers with ledger names. That reply is
  // returned and its style remembered. A reply that is empty, not Tally's
  // envelope, an envelope carrying an error (STATUS other than 1, a
  // LINEERROR), or one naming vouchers that cannot be read whole (see
  // unreadable_vouchers) is no voucher list: the next style is tried, and when none
  // gives vouchers with ledger names the first such fault is raised as
  // TallyError. Only when no style answered with a fault is the first
  // well-formed reply returned (the books hold no voucher of the period). With
  // `save_to` (an existing folder) every reply received is written there as
  // "tally_raw_<style>.xml". A failed request (a reply over the size limit
  // too: the other styles are not tried), or a reply that opens Tally's
  // envelope without closing it, ends the fetch with a TallyError; a reply
  // file that cannot be written with OSError.
  QString fetch_vouchers(const QDate& frm, const QDate& to, const std::optional<QString>& save_to = std::nullopt);
  // The entries of `bank_ledger` in the period's vouchers, as read_bank_entries
  // reads them from the reply fetch_vouchers would return, asked for and
  // judged as it asks and judges (the same faults end it), without keeping
  // the reply: one in UTF-8 is decoded and read a few megabytes at a time,
  // so that no more than its bytes are held beside the entries.
  Entries fetch_bank_entries(const QDate& frm, const QDate& to, const QString& bank_ledger);
  QString daybook_xml(const QDate& frm, const QDate& to) { return fetch_vouchers(frm, to); }
  // The style that last gave vouchers through this client; empty at first.
  const QString& method() const { return method_; }

  // Every request style for the period, one line per style in table order,
  // each reply saved in `folder`. A style that fails gets an "ERROR" line and
  // the next is tried, except after a reply over the size limit, which ends
  // the diagnosis with its line; errors other than TallyError end it too.
  // The remembered style is neither read nor changed.
  QStringList diagnose(const QDate& frm, const QDate& to, const QString& folder) const;

 private:
  QString url_;
  std::optional<QString> company_;
  int timeout_;
  QString method_;
  std::shared_ptr<endpoint::RequestWatch> watch_;
  int reply_mb_ = endpoint::DEFAULT_REPLY_MB;
};

// Reply bytes as text: UTF-16 when the first bytes say so (a byte-order mark,
// or an ASCII character beside a zero byte) and it is valid; else UTF-8 when
// valid; else Latin-1. A body in UTF-16 becomes the text in its own storage.
QString decode_reply(endpoint::ReplyBody&& body);
QString decode_reply(const QByteArray& raw);

// "05-Apr-2024" whatever the machine's language.
QString tally_day(const QDate& d);

}  // namespace zel::tally

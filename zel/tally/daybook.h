#pragma once
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringView>
#include <memory>
#include <utility>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

namespace zel::tally {

// The bank-ledger book entries of a voucher reply or a Day Book file: one per
// bank allocation of every ledger line posting to `bank_ledger` (one for the
// line itself when it has none; an empty list is none), cancelled and
// optional vouchers left out.
// Each raw_xml is the voucher text followed by the position marker
// "<!--zel:" + line index + ":" + allocation index + "-->". Never fails on content.
// A reply handed over with std::move is cleaned in place instead of copied,
// and let go of as it is read (see take_bank_entries).
using Entries = std::vector<std::shared_ptr<models::BookEntry>>;
Entries parse_bank_entries(QString xml_text, const QString& bank_ledger);

// The same for a caller that keeps the reply only for when it holds no entry
// of the bank ledger: `xml_text` is left cleaned but whole when no entry is
// found, else empty. A text that nobody else holds is let go of from its end
// as its vouchers are read, so that a large reply and the entries copied
// from it (each holds its voucher's text) are never held whole at once.
Entries take_bank_entries(QString& xml_text, const QString& bank_ledger);

// Where the voucher of an entry read without its text lies in the reply.
struct VoucherPlace {
  qsizetype at = 0;
  qsizetype length = 0;
  int line = 0;   // its ledger line and bank allocation, as the position marker tells them
  int alloc = 0;
};
using VoucherPlaces = QHash<const models::BookEntry*, VoucherPlace>;

// The same entries without their voucher texts (raw_xml empty), for readers
// that only look at what Tally holds or need the texts of a few entries: a
// reply's worth of texts is never made beside the reply. `xml_text` is
// cleaned in place and left whole; `places`, when given, gets where each
// entry's voucher lies in it.
Entries read_bank_entries(QString& xml_text, const QString& bank_ledger, VoucherPlaces* places = nullptr);

// Gives an entry read by read_bank_entries from `xml_text` the raw_xml
// parse_bank_entries would have given it.
void give_text(models::BookEntry& e, const QString& xml_text, const VoucherPlace& place);

// The first element `tag` in `block`, trimmed, references decoded; empty when none.
QString tag(QStringView block, const QString& name);
// A Tally amount: the leading "-?[digits.]" run after removing commas; 0 when unreadable.
Decimal amt(const QString& s);
// How ledger names compare: trimmed, white-space runs as one space, lower case.
QString norm(const QString& s);

// The date range widened by `before_days` before and 10 days after.
std::pair<QDate, QDate> window(const QDate& d_from, const QDate& d_to, int before_days = 45);

}  // namespace zel::tally

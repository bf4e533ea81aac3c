#pragma once
#include <QString>
#include <QStringList>
#include <utility>

namespace zel::tally {

// How many vouchers a reply holds (cancelled and optional ones too) and the
// ledgers its ledger lines use most, at most `limit`, ties in the order met.
std::pair<int, QStringList> describe_vouchers(const QString& xml_text, int limit = 12);

// How many of the vouchers a reply names cannot be read whole: a VOUCHER or
// ledger-line element opened and not closed by its own end tag, or an end
// tag without its element (as one written inside a CDATA section leaves).
// 0 for a reply whose every voucher reads as Tally wrote it.
int unreadable_vouchers(const QString& xml_text);

// What unreadable_vouchers counts, for a reply read a piece at a time: the
// pieces' counts add up to the whole reply's when every piece ends where a
// "</VOUCHER>" end tag does (or where the reply does).
struct VoucherFaults {
  qsizetype broken = 0;  // voucher blocks that cannot be read whole
  qsizetype opened = 0;  // VOUCHER start tags
  qsizetype closed = 0;  // VOUCHER end tags

  VoucherFaults& operator+=(const VoucherFaults& more);
  int unreadable() const;
};
VoucherFaults voucher_faults(const QString& xml_text);

}  // namespace zel::tally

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

}  // namespace zel::tally

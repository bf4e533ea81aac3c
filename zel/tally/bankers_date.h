#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "zel/statement/models.h"

namespace zel::tally {

// The alteration that sets the banker's date of the one bank allocation the
// entry's position marker names, on the voucher exactly as Tally exported it:
// only that allocation's BANKERSDATE and the ACTION of the voucher's start tag
// change, every other character stays. None when the entry has no marker, names
// no bank allocation, its indexes do not fit the voucher, or the voucher has
// neither GUID nor REMOTEID (Tally could not tell which voucher to alter).
std::optional<QString> set_bankers_date_xml(const models::BookEntry& entry, const QDate& bank_date);

// The same for several entries of one voucher at once: one alteration that
// sets every named allocation's banker's date. An alteration carries the whole
// voucher, so one per entry would each undo the dates the others set. None when
// any entry has none on its own, or the entries come from different vouchers.
std::optional<QString> set_bankers_dates_xml(const std::vector<std::pair<const models::BookEntry*, QDate>>& dates);

// The voucher text an entry was read from, without its position marker; the
// same for every entry of one voucher.
QString voucher_of(const models::BookEntry& entry);

}  // namespace zel::tally

#pragma once
#include <QDate>
#include <QString>
#include <optional>

#include "zel/models.h"

namespace zel::tally {

// The alteration that sets the banker's date of the one bank allocation the
// entry's position marker names, on the voucher exactly as Tally exported it:
// only that allocation's BANKERSDATE and the ACTION of the voucher's start tag
// change, every other character stays. None when the entry has no marker, names
// no bank allocation, or its indexes do not fit the voucher.
std::optional<QString> set_bankers_date_xml(const models::BookEntry& entry, const QDate& bank_date);

}  // namespace zel::tally

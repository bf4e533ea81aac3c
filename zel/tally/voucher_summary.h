#pragma once
#include <QString>
#include <QStringList>
#include <utility>

namespace zel::tally {

// How many vouchers a reply holds (cancelled and optional ones too) and the
// ledgers its ledger lines use most, at most `limit`, ties in the order met.
std::pair<int, QStringList> describe_vouchers(const QString& xml_text, int limit = 12);

}  // namespace zel::tally

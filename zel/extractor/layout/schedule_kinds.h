#pragma once
// Loan repayment schedules and payment-gateway settlement statements: the
// amount fields each kind prints, and which kind a table's columns make.
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace zel::extractor {

// Kind -> its amount fields, in the order of a schedule row's amount keys.
extern const std::vector<std::pair<QString, QStringList>> SCHEDULE_FIELDS;

// "loan", "settlement" or absent for the field names of a table's columns
// (duplicates and "other" allowed). A table with both kinds' fields is a loan.
std::optional<QString> schedule_kind(const QStringList& names);

}  // namespace zel::extractor

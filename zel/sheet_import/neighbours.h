#pragma once
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <set>

// What the spreadsheet reader uses of the statement reader's table layout:
// the heading classifier, the money test and the row patterns. Kept in one
// place so that the spreadsheet and PDF readers can share one vocabulary.
namespace zel::sheet_import::neighbours {

// The statement field a heading cell names, or none.
std::optional<QString> classify(const QString& label);

// True when the fields hold enough amount columns to read statement lines:
// debit and credit; amount with drcr or balance; balance with debit or credit.
bool money_ok(const std::set<QString>& names);

// Rows that end a transactions table.
const QRegularExpression& FOOTER_STOP();
// An opening-balance or brought-forward row.
const QRegularExpression& OPENING_ROW();
// Rows that are no statement lines.
const QRegularExpression& SKIP_ROW();

}  // namespace zel::sheet_import::neighbours

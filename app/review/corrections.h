#pragma once
#include <QDate>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "zel/checks/gaps.h"
#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

// A user's correction of a misread line: written into the line, kept as a
// small record of texts for the draft, and put back after the same file is
// read again where that line still reads as it did when it was corrected.
namespace app::review {

// The first reading a corrected line keeps among its raw cells.
inline constexpr const char* ORIG = zel::gaps::FIRST_READING;

// {"orig", "date", "narration", "debit", "credit", "balance"}, all texts
// (orig a map of texts), so it travels through the draft's JSON unchanged.
using CorrectionRecord = nlohmann::ordered_json;

// Writes the values into the line (keeping its first reading once), marks it
// corrected and checks the whole statement again.
void apply_correction(zel::models::Statement& st, zel::models::StatementTxn& txn, const QDate& d,
                      const QString& narr, const zel::Decimal& dr, const zel::Decimal& cr,
                      const std::optional<zel::Decimal>& bal);

// The record of a line after apply_correction.
CorrectionRecord correction_record(const zel::models::StatementTxn& txn);

// Applies the saved records (line number text -> record) to a new reading of
// the statement where the line still reads as first read; returns how many.
int reapply_corrections(zel::models::Statement& st, const nlohmann::ordered_json& fixes);

// dd-mm-yyyy, the date form of both records.
QString record_date(const QDate& d);

}  // namespace app::review

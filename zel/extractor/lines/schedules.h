#pragma once
// Loan repayment schedules and payment-gateway settlement statements, kept row
// by row as printed, each row's arithmetic checked.
//
// A schedule row (one entry of Statement::schedule) holds, in this order:
// "date" (ISO yyyy-MM-dd text, or null), "details", "ref" (texts), "page",
// "row" (integers), one entry per amount field of the kind (the printed amount
// as exact decimal text such as "1250.00", or null when blank or unreadable),
// and "check" ("OK" or the row's messages joined by "; "). Read the typed
// values back with schedule_date and schedule_amount.
#include <QDate>
#include <QString>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/extractor/lines/rows.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// One stored row of a loan schedule or settlement statement (layout above).
using ScheduleRow = nlohmann::ordered_json;

// The settlement check's settings: "formula" ("gross - fee - gst - refund"
// until configured) and "tolerance" ("1.00").
namespace SETTLEMENT {
std::map<QString, QString> settings();
}
// The loan check's settings: "tolerance" ("1.00" until configured).
namespace LOAN {
std::map<QString, QString> settings();
}

// Merges the non-empty values of the configuration's "settlement" and "loan"
// sections into the settings, as text. A section that is not a map is
// reported in the log and its settings go back to their defaults.
void set_schedule_config(const nlohmann::ordered_json& cfg);

// Adds and subtracts the named amounts of a schedule row, left to right; a
// sign holds until the next sign, digits and other marks are skipped, a blank
// amount counts as 0. None when a name is not an amount of the row.
std::optional<Decimal> _formula(const QString& expr, const ScheduleRow& row);

// Sets st.kind to kind ("loan" or "settlement"), appends one checked schedule
// row per "new" record (with its continuation lines) and a summary warning.
void _build_schedule(models::Statement& st, const std::vector<std::shared_ptr<RowRecord>>& rows, const QString& kind);

std::optional<QDate> schedule_date(const ScheduleRow& row);
std::optional<Decimal> schedule_amount(const ScheduleRow& row, const QString& field);

}  // namespace zel::extractor

#pragma once
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/report/sheet_model.h"

// The one look of the reconciliation workbook: heading row, status fills,
// borders, number formats, and the helpers that apply them.
namespace zel::report {

inline const Fill HDR_FILL{QStringLiteral("solid"), QStringLiteral("1F3A5F")};
inline const Font HDR_FONT{true, QStringLiteral("FFFFFF"), std::nullopt};
inline const Fill BAD{QStringLiteral("solid"), QStringLiteral("F8D7DA")};
inline const Fill WARN{QStringLiteral("solid"), QStringLiteral("FFF3CD")};
inline const Fill GOOD{QStringLiteral("solid"), QStringLiteral("D4EDDA")};
inline const Fill INFO{QStringLiteral("solid"), QStringLiteral("DCE8F5")};
inline const Fill EDIT{QStringLiteral("solid"), QStringLiteral("FFFBE6")};
inline const Border THIN{QStringLiteral("thin"), QStringLiteral("DDDDDD")};
inline const QString MONEY = QStringLiteral("#,##0.00");
inline const QString DATE = QStringLiteral("DD-MM-YYYY");

// Status -> label and status -> fill, in status order.
extern const std::vector<std::pair<QString, QString>> STATUS_TEXT;
extern const std::vector<std::pair<QString, Fill>> STATUS_FILL;
std::optional<QString> status_text(const QString& status);
std::optional<Fill> status_fill(const QString& status);

// An amount as a cell number; none stays none (an empty cell), zero is 0.0.
std::optional<double> f(const std::optional<Decimal>& v);
// The cell value of an optional number.
Value cell_value(const std::optional<double>& v);

// A new sheet with its heading row styled, sized, 30 points high and frozen.
Sheet& sheet(Workbook& wb, const QString& title, const QStringList& headers, const std::vector<double>& widths);

// Borders every cell of the data rows, applies the money and date formats
// (date wins) and sets the auto filter over the used range.
void fmt(Sheet& ws, const std::vector<int>& money_cols = {}, const std::vector<int>& date_cols = {});

// Fills one cell; font, border, format and value stay.
void set_fill(Sheet& ws, int row, int col, const Fill& fill);

}  // namespace zel::report

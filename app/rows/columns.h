#pragma once
#include <QString>
#include <array>

// The register's vocabulary shared by the grid model, its proxy, the grid's
// delegates and header, and the main window's commands.
namespace app::rows {

// Column numbers of the register, in column order.
inline constexpr int C_SEL = 0;  // the tick box
inline constexpr int C_DATE = 1;
inline constexpr int C_NARR = 2;
inline constexpr int C_MODE = 3;  // the transaction mode read from the narration
inline constexpr int C_OUT = 4;   // withdrawal
inline constexpr int C_IN = 5;    // deposit
inline constexpr int C_BAL = 6;
inline constexpr int C_LEDGER = 7;  // editable
inline constexpr int C_VTYPE = 8;   // editable
inline constexpr int C_STATUS = 9;

// The column headings; the grid has exactly as many columns as headings.
inline const std::array<QString, 10> COLS = {
    QString(),
    QStringLiteral("Date"),
    QStringLiteral("Narration"),
    QStringLiteral("Mode"),
    QStringLiteral("Withdrawal"),
    QStringLiteral("Deposit"),
    QStringLiteral("Balance"),
    QStringLiteral("Tally ledger"),
    QStringLiteral("Voucher"),
    QStringLiteral("Status"),
};

// Columns whose heading and cells are aligned right.
inline constexpr std::array<int, 3> AMOUNT_COLS = {C_OUT, C_IN, C_BAL};

inline constexpr bool is_amount_col(int column) {
  return column == C_OUT || column == C_IN || column == C_BAL;
}

// Match statuses whose ledger and voucher type the user may change.
inline const std::array<QString, 2> EDITABLE = {QStringLiteral("NEW_VOUCHER"), QStringLiteral("REVIEW")};

inline bool is_editable_status(const QString& status) {
  return status == EDITABLE[0] || status == EDITABLE[1];
}

}  // namespace app::rows

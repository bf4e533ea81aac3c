#pragma once
#include <QString>

// The window's words for ledgers, voucher types and bank narrations.
namespace app::widgets {

// The last entry of every ledger box: choosing it asks for a new ledger.
inline const QString NEW_LEDGER = QStringLiteral("+ New ledger\u2026");

}  // namespace app::widgets

#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

// The window's words for ledgers, voucher types and bank narrations.
namespace app::widgets {

// The last entry of every ledger box: choosing it asks for a new ledger.
inline const QString NEW_LEDGER = QStringLiteral("+ New ledger\u2026");

// Voucher types offered when the company's own list is not at hand.
inline const QStringList VTYPES = {QStringLiteral("Payment"), QStringLiteral("Receipt"),
                                   QStringLiteral("Contra"), QStringLiteral("Journal")};

// Channel, charge, direction and bank words and payment-handle fragments that
// bank narrations carry: never a payee keyword. Lower case, exact match.
inline const QSet<QString> STOP = {
    "airtel", "app",   "axis",  "bank",     "charges",   "cheque",     "chgs",    "chq",
    "credit", "debit", "fees",  "from",     "hdfc",      "hdfcr",      "ibl",     "icici",
    "icicn",  "ifi",   "imps",  "inb",      "kvblh",     "mairtel",    "mob",     "neft",
    "nft",    "okaxis", "okbizaxis", "okhdfcbank", "okicici", "oksbi", "paid",   "payment",
    "paytm",  "payu",  "pspl",  "rtg",      "rtgs",      "sbin",       "sbinr",   "self",
    "superyes", "transfer", "trf", "upi",   "upiout",    "utib",       "with",    "ybl",
};

}  // namespace app::widgets

#include "zel/tally/tables.h"

namespace zel::tally {

// Notes below warnings show only when asked for (QT_LOGGING_RULES="zel.tally.info=true").
Q_LOGGING_CATEGORY(tally_log, "zel.tally", QtWarningMsg)

namespace {

constexpr auto PATTERN_OPTIONS =
    QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption;

}  // namespace

const QSet<QString> BANK_GROUPS = {QStringLiteral("bank accounts"), QStringLiteral("bank od a/c"),
                                   QStringLiteral("bank occ a/c"), QStringLiteral("bank od accounts")};
const QSet<QString> CASH_GROUPS = {QStringLiteral("cash-in-hand"), QStringLiteral("cash in hand")};

// Only an element whose content starts with an element is a voucher: Tally's
// company-info block counts vouchers in a plain "<VOUCHER>0</VOUCHER>".
const QRegularExpression VOUCHER_BLOCK(QStringLiteral("<VOUCHER\\b[^>]*>(?=\\s*<).*?</VOUCHER>"), PATTERN_OPTIONS);
const QRegularExpression LEDGER_LIST(QStringLiteral("<(ALLLEDGERENTRIES|LEDGERENTRIES)\\.LIST\\b[^>]*>(.*?)</\\1\\.LIST>"),
                                     PATTERN_OPTIONS);
const QRegularExpression BANK_ALLOC(QStringLiteral("<BANKALLOCATIONS\\.LIST\\b[^>]*>(.*?)</BANKALLOCATIONS\\.LIST>"),
                                    PATTERN_OPTIONS);

}  // namespace zel::tally

/*
 * Fills a statement's bank, account number, opening balance, periods and owed-account field from
 * the text of its pages. _fill_metadata runs the steps in turn on one Statement, and each step
 * writes fields of its own. Where a heading is given, the bank and the periods are read from it
 * alone and the account number from it first, while the opening balance is looked for in the whole
 * text. A bank is recognised by its name or, failing that, by the four-letter prefix of an IFSC
 * code, both looked up in BANK_HINTS.
 */
#include "zel/extractor/lines/metadata.h"

#include <QRegularExpression>
#include <algorithm>

#include "zel/extractor/lines/owed_balance.h"
#include "zel/extractor/lines/printed_period.h"
#include "zel/extractor/lines/rows.h"
#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

// Keywords have to be lower case, because bank_by_name lowers only the text it searches, and
// prefixes upper case, because bank_by_ifsc raises the prefix it matched.
const std::vector<BankHint> BANK_HINTS = {
    {"SBIN", "SBI", {"state bank of india"}},
    {"HDFC", "HDFC Bank", {"hdfc bank"}},
    {"ICIC", "ICICI Bank", {"icici bank"}},
    {"UTIB", "Axis Bank", {"axis bank"}},
    {"KKBK", "Kotak Mahindra Bank", {"kotak mahindra"}},
    {"BARB", "Bank of Baroda", {"bank of baroda"}},
    {"PUNB", "Punjab National Bank", {"punjab national bank"}},
    {"CNRB", "Canara Bank", {"canara bank"}},
    {"UBIN", "Union Bank of India", {"union bank of india"}},
    {"IOBA", "Indian Overseas Bank", {"indian overseas bank"}},
    {"IDIB", "Indian Bank", {"indian bank"}},
    {"BKID", "Bank of India", {"bank of india"}},
    {"YESB", "Yes Bank", {"yes bank"}},
    {"INDB", "IndusInd Bank", {"indusind"}},
    {"FDRL", "Federal Bank", {"federal bank"}},
    {"KVBL", "Karur Vysya Bank", {"karur vysya"}},
    {"TMBL", "Tamilnad Mercantile Bank", {"tamilnad mercantile"}},
    {"CIUB", "City Union Bank", {"city union bank"}},
    {"SIBL", "South Indian Bank", {"south indian bank"}},
    {"KARB", "Karnataka Bank", {"karnataka bank"}},
    {"IDFB", "IDFC First Bank", {"idfc first"}},
    {"MAHB", "Bank of Maharashtra", {"bank of maharashtra"}},
    {"CBIN", "Central Bank of India", {"central bank of india"}},
    {"UCBA", "UCO Bank", {"uco bank"}},
    {"PSIB", "Punjab & Sind Bank", {"punjab & sind", "punjab and sind"}},
    {"DBSS", "DBS Bank", {"dbs bank"}},
    {"AUBL", "AU Small Finance Bank", {"au small finance"}},
    {"ESFB", "Equitas SFB", {"equitas"}},
    {"UJVN", "Ujjivan SFB", {"ujjivan"}},
    {"RATN", "RBL Bank", {"rbl bank"}},
    {"TJSB", "TJSB Sahakari Bank", {"tjsb"}},
    {"DLXB", "Dhanlaxmi Bank", {"dhanlaxmi"}},
    {"JAKA", "J&K Bank", {"jammu & kashmir bank", "j&k bank"}},
    {"CSBK", "CSB Bank", {"csb bank"}},
};

namespace {

const QString UNKNOWN = QStringLiteral("UNKNOWN");

qsizetype longest_keyword(const BankHint& hint) {
  qsizetype longest = 0;
  for (const QString& keyword : hint.keywords) longest = std::max(longest, keyword.size());
  return longest;
}

// The banks in the order their names are looked for: longest name first, so
// "state bank of india" is found before "bank of india".
const std::vector<const BankHint*>& keyword_scan_order() {
  static const std::vector<const BankHint*> order = [] {
    std::vector<const BankHint*> hints;
    for (const BankHint& hint : BANK_HINTS) hints.push_back(&hint);
    // A bank is ranked by its longest keyword alone: one with keywords of 20 and 8 characters is
    // tried among the 20s with both. Banks of equal rank keep their table order.
    std::stable_sort(hints.begin(), hints.end(),
                     [](const BankHint* a, const BankHint* b) { return longest_keyword(*a) > longest_keyword(*b); });
    return hints;
  }();
  return order;
}

std::optional<QString> bank_by_name(const QString& chunk) {
  const QString lower = chunk.toLower();
  for (const BankHint* hint : keyword_scan_order())
    for (const QString& keyword : hint->keywords)
      if (lower.contains(keyword)) return hint->name;
  return std::nullopt;
}

std::optional<QString> bank_by_ifsc(const QString& chunk) {
  // This pattern takes "IFSC: abcd0123456" in either letter case. A word in between, as in "IFSC
  // Code: ABCD0123456", stops it and leaves the code to the bare pattern, which needs capitals and
  // word boundaries.
  static const QRegularExpression labelled =
      pyre::compile(QStringLiteral("IFSC[^A-Z0-9]{0,15}([A-Z]{4})0[A-Z0-9]{6}"), pyre::IGNORECASE);
  static const QRegularExpression bare = pyre::compile(QStringLiteral(R"(\b([A-Z]{4})0[A-Z0-9]{6}\b)"));
  auto match = pyre::search(labelled, chunk);
  if (!match) match = pyre::search(bare, chunk);
  if (!match) return std::nullopt;
  const QString prefix = match->captured(1).toUpper();
  for (const BankHint& hint : BANK_HINTS)
    if (hint.ifsc_prefix == prefix) return hint.name;
  return std::nullopt;
}

void fill_bank(models::Statement& st, const QStringList& chunks) {
  // Within a chunk a name beats a code, but an earlier chunk beats a later one: without a heading,
  // a known code in the first 1500 characters wins over a bank named further down, say in a
  // narration.
  for (const QString& chunk : chunks) {
    if (auto name = bank_by_name(chunk)) st.bank = *name;
    if (st.bank == UNKNOWN)
      if (auto name = bank_by_ifsc(chunk)) st.bank = *name;
    if (st.bank != UNKNOWN) return;
  }
}

void fill_opening(models::Statement& st, const QString& text) {
  // The gap before the number is lazy so that a minus sign is captured with the digits; a greedy
  // gap would swallow it. "1,234.50 Dr" gives -1234.50, but a "Dr" followed by "count" is not
  // taken as the side.
  static const QRegularExpression opening =
      pyre::compile(QStringLiteral(R"(opening\s+balance[^0-9\n]{0,30}?(-?[\d,]+\.\d{2})(?:\s?(cr|dr)\b(?!\s*count))?)"),
                    pyre::IGNORECASE);
  const auto match = pyre::search(opening, text);
  // A balance the statement already holds is kept.
  if (!match || st.opening_balance) return;
  const auto [value, side] = parse_utils::parse_amount(match->captured(1));
  if (!value) return;
  const bool debit = match->captured(2).toLower() == QLatin1String("dr") || side == QLatin1String("DR");
  st.opening_balance = debit ? -*value : *value;
}

// A narration under the table may print a period of its own ("interest for
// the period ..."): the statement's periods are those of its heading.
void fill_periods(models::Statement& st, const QString& heading) {
  const std::vector<PrintedPeriod> periods = _printed_periods(heading);
  // Without a printed period the statement keeps the periods it had, and the steps below can rely
  // on a first element.
  if (periods.empty()) return;
  st.period_from = periods.front().from;
  st.period_to = periods.front().to;
  st.other_periods.clear();
  for (auto it = periods.begin() + 1; it != periods.end(); ++it) st.other_periods.push_back({it->from, it->to});
}

}  // namespace

void _fill_metadata(models::Statement& st, const QString& text, const std::optional<QString>& heading) {
  // X and * are accepted so that a masked number is kept as printed: "A/c No: XXXX1234" gives
  // "XXXX1234".
  static const QRegularExpression account = pyre::compile(
      QStringLiteral(R"((?:a/?c|account)\s*(?:no|number|#)?\.?\s*[:\-]?\s*([0-9Xx*]{6,20}))"), pyre::IGNORECASE);

  fill_bank(st, heading ? QStringList{*heading} : QStringList{first_chars(text, 1500), text});
  std::optional<QRegularExpressionMatch> match;
  if (heading) match = pyre::search(account, *heading);
  if (!match) match = pyre::search(account, text);
  if (match) st.account_no = match->captured(1);
  fill_opening(st, text);
  fill_periods(st, heading ? *heading : text);
  st.names_owed_account = _names_owed_account(heading ? *heading : text);
}

}  // namespace zel::extractor

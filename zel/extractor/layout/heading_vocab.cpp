/*
 * Supplies what printed column headings are matched against: fixed tables of patterns and words,
 * user aliases, and the master maps. The fixed tables are built once, while aliases live in one
 * process-wide list that set_header_aliases empties and refills, turning each configured heading
 * into a whole-label pattern. Each such call also raises a counter, so results worked out under
 * earlier aliases can be recognised as stale. Printed labels and configured headings go through
 * the same blank collapsing, so that spacing does not decide a match.
 */
#include "zel/extractor/layout/heading_vocab.h"

#include <algorithm>
#include <atomic>

#include "zel/extractor/layout/column.h"
#include "zel/pycompat/pyjson.h"
#include "zel/pycompat/pyre.h"

namespace zel::extractor {

namespace {

// Patterns are read as UTF-8 because several hold Devanagari words, which Latin-1 would garble so
// that they never match; field names are plain ASCII.
HeaderRule rule(const char* field, const char* pattern) {
  return {QString::fromLatin1(field), pyre::compile(QString::fromUtf8(pattern), pyre::IGNORECASE)};
}

// Python's str.isspace: Unicode white space plus the separators 0x1c..0x1f.
bool is_blank(QChar c) { return c.isSpace() || (c.unicode() >= 0x1c && c.unicode() <= 0x1f); }

// " ".join(text.split())
QString collapse_blanks(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool pending = false;
  for (QChar c : text) {
    if (is_blank(c)) {
      // A blank is only remembered here and written before the next visible character, so leading
      // and trailing blanks vanish: "  Txn \n Date " gives "Txn Date".
      pending = !out.isEmpty();
      continue;
    }
    if (pending) out += QLatin1Char(' ');
    pending = false;
    out += c;
  }
  return out;
}

// Follows Python's truth test: null, false, zero, an empty text and an empty list or map all count
// as nothing configured, so set_header_aliases passes over them instead of throwing.
bool is_falsy(const nlohmann::ordered_json& v) {
  switch (v.type()) {
    case nlohmann::ordered_json::value_t::null:
      return true;
    case nlohmann::ordered_json::value_t::boolean:
      return !v.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float:
      return v.get<double>() == 0.0;
    case nlohmann::ordered_json::value_t::string:
      return v.get_ref<const std::string&>().empty();
    default:
      return v.empty();
  }
}

// A configured heading as text; absent for items that are no heading at all
// (null, nested lists or maps).
std::optional<QString> heading_text(const nlohmann::ordered_json& item) {
  if (item.is_string()) return QString::fromStdString(item.get<std::string>());
  // Spelled as Python prints its booleans, with a capital letter; the pattern built from it
  // ignores case anyway.
  if (item.is_boolean()) return item.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
  if (item.is_number_integer()) return QString::number(item.get<qint64>());
  if (item.is_number_unsigned()) return QString::number(item.get<quint64>());
  if (item.is_number_float()) return QString::fromStdString(pyjson::float_repr(item.get<double>()));
  return std::nullopt;
}

// The whole label, these words in order, any case, any white space between.
QRegularExpression whole_heading_pattern(const QString& heading) {
  // Expects a heading already through collapse_blanks, with single blanks between words. Each word
  // is escaped, so the dot in "Amt." is a literal dot. "Txn Date" becomes ^\s*Txn\s*Date\s*$,
  // which matches "TXN DATE" and also "TxnDate", but not "Txn Date Ref".
  QStringList words = heading.split(QLatin1Char(' '));
  for (QString& w : words) w = pyre::escape(w);
  return pyre::compile(QStringLiteral("^\\s*") + words.join(QStringLiteral("\\s*")) + QStringLiteral("\\s*$"),
                       pyre::IGNORECASE);
}

// The list is created on first use and is the single writable copy; code outside reaches it
// through EXTRA_RULES as const.
std::vector<HeaderRule>& extra_rules() {
  static std::vector<HeaderRule> rules;
  return rules;
}

std::atomic<std::uint64_t> extra_rules_changes{0};

}  // namespace

// Moving a rule can change what a label means. "Loan Balance" must meet outstanding before
// balance, and "Dr/Cr" must meet drcr before credit, whose pattern accepts a label ending in "Cr".
// Alternatives held between ^ and $ need the whole label, so "Interest Rate" is not taken for
// interest, while unanchored ones such as commission are found anywhere in it.
const std::vector<HeaderRule> HEADER_RULES = {
    rule("outstanding", R"(principal\s*outstanding|outstanding\s*principal|loan\s*balance|closing\s*principal)"),
    rule("emi", R"(\bemi\s*amo?u?n?t\b|instal?l?ment\s*amo?u?n?t|^\s*emi\s*$)"),
    rule("principal", R"(^\s*principal(\s*(paid|amount|component|repaid))?\s*$)"),
    rule("interest", R"(^\s*interest(\s*(paid|amount|component|charged))?\s*$)"),
    rule("net", R"(net\s*settle(ment|d)?(\s*amount)?|settlement\s*amount|payout\s*amount|^\s*net\s*amount\s*$)"),
    rule("gross", R"(gross\s*(amount|value)?)"),
    rule("fee", R"(processing\s*fees?|commission|\bmdr\b|^\s*fees?\s*$|^\s*charges\s*$)"),
    rule("gst", R"(^\s*(gst|igst|cgst|sgst|tax)(\s*(amount|on\s*fees?))?\s*$)"),
    rule("refund", R"(^\s*refunds?(\s*amount)?\s*$|chargebacks?)"),
    rule("value_date", R"(\bvalue\s*(date|dt)\b|\bval\.?\s*(dt|date)\b|effective\s*date)"),
    rule("balance", R"(\bbalance\b|\bbal\b\.?|closing\s*bal|शेष|बकाया)"),
    rule("drcr",
         R"(^\s*(dr\s*/\s*cr|cr\s*/\s*dr|dr\s*-\s*cr|type|txn\s*type|transaction\s*type|(transaction\s*)?indicator|debit\s*/\s*credit|withdrawal\s*/\s*deposit|payment\s*/\s*receipt)\s*$)"),
    rule("debit",
         R"(withdr[a-z]*|\bdebits?\b|\bdr\.?(\s*amo?u?n?t)?\s*$|^\s*dr\.?\s*$|paid\s*out|\bwithdrawls?\b|amount\s*debited|money\s*out|\boutflow\b|^\s*payments?\s*$|नामे|निकासी)"),
    rule("credit",
         R"(deposits?|\bcredits?\b|\bcr\.?(\s*amo?u?n?t)?\s*$|^\s*cr\.?\s*$|paid\s*in|\breceipts?\b|amount\s*credited|money\s*in|\binflow\b|जमा)"),
    rule("ref",
         R"(\bchq\b|cheque|\bref\b|reference|instrument|chq\.|ref\.|\butr\b|\brrn\b|transaction\s*id|txn\s*id)"),
    rule("narration",
         R"(narration|description|particulars?|details|remarks|merchant|payee|beneficiary|counterparty|विवरण)"),
    rule("date", R"(\bdate\b|\bdt\b|\btxn\s*date|\btran\s*date|post(ing)?\s*date|entry\s*date|तारीख|दिनांक)"),
    rule("amount", R"(\bamount\b|\bamt\b|transaction\s*value|राशि)"),
    rule("serial", R"(^\s*(s\.?\s*no\.?|sl\.?\s*no\.?|sr\.?\s*no\.?|#)\s*$)"),
    rule("branch", R"(branch|init\.?\s*br)"),
};

// Single words only; some, such as "closing" or "txn", match no built-in rule alone and matter as
// parts of longer headings.
const QStringList HDR_VOCAB = {
    QStringLiteral("date"),        QStringLiteral("value"),       QStringLiteral("txn"),
    QStringLiteral("tran"),        QStringLiteral("narration"),   QStringLiteral("description"),
    QStringLiteral("particulars"), QStringLiteral("details"),     QStringLiteral("remarks"),
    QStringLiteral("withdrawal"),  QStringLiteral("withdrawals"), QStringLiteral("deposit"),
    QStringLiteral("deposits"),    QStringLiteral("debit"),       QStringLiteral("credit"),
    QStringLiteral("balance"),     QStringLiteral("closing"),     QStringLiteral("amount"),
    QStringLiteral("amt"),         QStringLiteral("cheque"),      QStringLiteral("chq"),
    QStringLiteral("ref"),         QStringLiteral("reference"),   QStringLiteral("posting"),
    QStringLiteral("transaction"), QStringLiteral("type"),        QStringLiteral("principal"),
    QStringLiteral("interest"),    QStringLiteral("outstanding"), QStringLiteral("gross"),
    QStringLiteral("settlement"),  QStringLiteral("processing"),  QStringLiteral("refund"),
};

// Hands out the live list, not a copy: references and iterators to its rules do not survive the
// next set_header_aliases call.
const std::vector<HeaderRule>& EXTRA_RULES() { return extra_rules(); }

std::uint64_t extra_rules_version() { return extra_rules_changes.load(); }

void set_header_aliases(const nlohmann::ordered_json& aliases) {
  // Also a call that throws half-way has changed the rules.
  struct Changed {
    // Runs on every way out, including the early return for empty aliases, because the old rules
    // are already cleared by then.
    ~Changed() { ++extra_rules_changes; }
  } changed;
  std::vector<HeaderRule>& rules = extra_rules();
  rules.clear();
  if (is_falsy(aliases)) return;
  if (!aliases.is_object()) throw TypeError(QStringLiteral("header_aliases must be a map of field to headings"));
  for (const auto& [key, value] : aliases.items()) {
    const QString field = QString::fromStdString(key);
    // Unknown fields are passed over before their value is looked at, so a number under one is
    // ignored, whereas a non-zero number under a known field throws.
    if (!FIELDS.contains(field) || is_falsy(value)) continue;
    if (!value.is_string() && !value.is_array())
      throw TypeError(QStringLiteral("header_aliases: the headings of %1 must be a text or a list of texts")
                          .arg(field));
    // A lone text is wrapped in a list so that both accepted forms go through the same loop.
    const nlohmann::ordered_json items = value.is_string() ? nlohmann::ordered_json::array({value}) : value;
    for (const auto& item : items) {
      const std::optional<QString> text = heading_text(item);
      if (!text) continue;
      const QString heading = collapse_blanks(*text);
      // An empty heading would give a pattern that matches any blank label.
      if (heading.isEmpty()) continue;
      rules.push_back({field, whole_heading_pattern(heading)});
    }
  }
}

QString _norm_label(const QString& label) {
  static const QRegularExpression separators = pyre::compile(QStringLiteral("[_:|*]+"));
  // Line breaks are blanks to collapse_blanks already; the pattern only
  // matters when a separator is there.
  const bool separated = std::any_of(label.begin(), label.end(), [](QChar c) {
    // These characters must stay the same as those in the separators pattern; one added only there
    // would be left in labels that hold no other separator.
    return c == u'_' || c == u':' || c == u'|' || c == u'*';
  });
  if (!separated) return collapse_blanks(label);
  QString text = label;
  text.replace(separators, QStringLiteral(" "));
  return collapse_blanks(text);
}

const MasterVocab& _master() {
  // Both maps are fetched on the first call and kept until the process ends; if fetching throws,
  // the next call tries again.
  static const MasterVocab master{header_aliases::exact(), header_aliases::phrases()};
  return master;
}

}  // namespace zel::extractor

/*
 * Asks Tally for the open bills of one party and for the ledgers kept bill by bill, and turns the
 * replies into rows and names. party_bills posts an inline TDL report built from BILL_FIELDS, lets
 * parse_bill_rows read the reply and then drops rows of other parties. Two text helpers deal with
 * Tally's notation: tdl_str writes a name into a formula, bill_amount reads an amount.
 */
#include "zel/tally/party_bills.h"

#include <QRegularExpression>
#include <QStringList>

#include "zel/tally/client.h"
#include "zel/tally/html_unescape.h"
#include "zel/tally/requests.h"
#include "zel/tally/xmltext.h"

namespace zel::tally {

namespace {

constexpr auto PATTERN_OPTIONS = QRegularExpression::UseUnicodePropertiesOption;

// The fields of the bills report: name, formula, XML tag.
struct BillField {
  const char* name;
  const char* formula;
  const char* tag;
};

// The array order is the order of the fields in the report line. The amount formulas negate the
// value of a debit and turn "(-)" into "-".
constexpr BillField BILL_FIELDS[] = {
    {"ZELbName", "$Name", "NAME"},
    {"ZELbDate", "if $$IsEmpty:$BillDate then \"\" else $$PyrlYYYYMMDDFormat:$BillDate:\"-\"", "BILLDATE"},
    {"ZELbPend",
     "$$StringFindAndReplace:(if $$IsDebit:$ClosingBalance then -$$NumValue:$ClosingBalance else "
     "$$NumValue:$ClosingBalance):\"(-)\":\"-\"",
     "PENDING"},
    {"ZELbOrig",
     "$$StringFindAndReplace:(if $$IsDebit:$OpeningBalance then -$$NumValue:$OpeningBalance else "
     "$$NumValue:$OpeningBalance):\"(-)\":\"-\"",
     "ORIGINAL"},
    {"ZELbOver", "if $$IsEmpty:$_OverDueDays then 0 else $$String:$_OverDueDays", "OVERDUE"},
    {"ZELbParty", "$Parent", "PARTY"},
};

// The party name passes through tdl_str first and esc second. The other way round, esc would turn
// a quote into an entity that tdl_str no longer splits on, and the quote would return once the XML
// is decoded and end the literal.
QString party_bills_request(const QString& static_block, const QString& party) {
  QStringList names;
  QString fields;
  for (const BillField& f : BILL_FIELDS) {
    names << QLatin1String(f.name);
    fields += QStringLiteral("<FIELD NAME=\"") + QLatin1String(f.name) + QStringLiteral("\"><SET>") +
              esc(QString::fromUtf8(f.formula)) + QStringLiteral("</SET><XMLTAG>") + QLatin1String(f.tag) +
              QStringLiteral("</XMLTAG></FIELD>");
  }
  return QStringLiteral(
             "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Data</TYPE><ID>ZELBills</ID>"
             "</HEADER><BODY><DESC>") +
         static_block +
         QStringLiteral(
             "<TDL><TDLMESSAGE><REPORT NAME=\"ZELBills\"><FORMS>ZELBillsF</FORMS></REPORT><FORM NAME=\"ZELBillsF\">"
             "<PARTS>ZELBillsP</PARTS><XMLTAG>ZELBILLS</XMLTAG></FORM><PART NAME=\"ZELBillsP\"><LINES>ZELBillsL</LINES>"
             "<REPEAT>ZELBillsL : ZELBillsC</REPEAT><SCROLLED>Vertical</SCROLLED></PART><LINE NAME=\"ZELBillsL\"><FIELDS>") +
         names.join(u',') + QStringLiteral("</FIELDS><XMLTAG>ZELBILL</XMLTAG></LINE>") + fields +
         QStringLiteral(
             "<COLLECTION NAME=\"ZELBillsC\"><TYPE>Bill</TYPE><FETCH>Name, BillDate, ClosingBalance, OpeningBalance, "
             "Parent, _OverDueDays</FETCH><FILTER>ZELbOfParty,ZELbOpen</FILTER></COLLECTION>"
             "<SYSTEM TYPE=\"Formulae\" NAME=\"ZELbOfParty\">$$IsEqual:$Parent:(") +
         esc(tdl_str(party)) +
         QStringLiteral(
             ")</SYSTEM><SYSTEM TYPE=\"Formulae\" NAME=\"ZELbOpen\">NOT $$IsEmpty:$ClosingBalance</SYSTEM>"
             "</TDLMESSAGE></TDL></DESC></BODY></ENVELOPE>");
}

}  // namespace

QSet<QString> TallyClient::billwise_ledgers() const {
  static const QRegularExpression ledger(QStringLiteral("<LEDGER NAME=\"([^\"]+)\"[^>]*>(.*?)</LEDGER>"),
                                         PATTERN_OPTIONS | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression billwise(QStringLiteral("<ISBILLWISEON[^>]*>([^<]*)</ISBILLWISEON>"), PATTERN_OPTIONS);
  const QString resp = post(requests::billwise_ledgers(static_block()));
  QSet<QString> names;
  for (auto it = ledger.globalMatch(resp); it.hasNext();) {
    const auto m = it.next();
    const auto flag = billwise.match(m.capturedView(2));
    // The request already filters on $IsBillWiseOn, so a ledger whose flag is absent counts as
    // bill-wise; one with a value other than "yes" is left out.
    if (!flag.hasMatch() || flag.captured(1).trimmed().toLower() == QStringLiteral("yes"))
      names.insert(html_unescape(m.captured(1)));
  }
  return names;
}

std::vector<BillRow> TallyClient::party_bills(const QString& party, const QDate& as_on) const {
  static const QRegularExpression error_word(QStringLiteral("unknown|error|<LINEERROR"),
                                             PATTERN_OPTIONS | QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression any_tag(QStringLiteral("<[^>]+>"), PATTERN_OPTIONS);
  const QString resp = post(party_bills_request(static_block(std::nullopt, as_on), party));
  std::vector<BillRow> rows = parse_bill_rows(resp);
  // No rows is a normal result for a party without open bills. It is an error only when the
  // report's own element is missing too and the text speaks of an error; the message then quotes
  // up to 200 characters with the tags blanked.
  if (rows.empty() && !resp.toUpper().contains(QStringLiteral("<ZELBILLS")) && error_word.match(resp).hasMatch())
    throw TallyError(QStringLiteral("Tally did not return the bill details: ") +
                     first_chars(QString(resp).replace(any_tag, QStringLiteral(" ")), 200).trimmed());
  const QString want = party.trimmed().toLower();
  // Repeats the party filter on the reply, ignoring case and outer blanks; a row that names no
  // party is kept.
  std::erase_if(rows, [&](const BillRow& r) { return !r.party.isEmpty() && r.party.trimmed().toLower() != want; });
  return rows;
}

// Splitting at quotes leaves one quote between each two pieces: A"B gives "A" + $$StrByCharCode:34
// + "B". Empty pieces add no term, so a name that starts with a quote starts with the character
// code.
QString tdl_str(const QString& s) {
  const QStringList pieces = s.split(u'"');
  QStringList terms;
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (i > 0) terms << QStringLiteral("$$StrByCharCode:34");
    if (!pieces[i].isEmpty()) terms << u'"' + pieces[i] + u'"';
  }
  return terms.isEmpty() ? QStringLiteral("\"\"") : terms.join(QStringLiteral(" + "));
}

std::optional<Decimal> bill_amount(const std::optional<QString>& v) {
  QString text = v.value_or(QString()).trimmed().remove(u',');
  if (text.isEmpty()) return std::nullopt;
  // The sign is noted before its marks are removed: "(-)1,200.00 Dr" has lost its comma, becomes
  // "1200.00 Dr", then "1200.00", and returns as -1200.00. With both marks present the value is
  // still negated once.
  const bool negative = text.startsWith(QStringLiteral("(-)")) || text.startsWith(u'-');
  text.remove(QStringLiteral("(-)"));
  while (text.startsWith(u'-')) text.remove(0, 1);
  text = text.section(u' ', 0, 0);
  const auto value = Decimal::parse(QStringView(text));
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

}  // namespace zel::tally

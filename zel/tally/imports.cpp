#include "zel/tally/imports.h"

#include <QRegularExpression>

#include "zel/statement/parse_utils.h"
#include "zel/system/format_chars.h"
#include "zel/system/xml_chars.h"
#include "zel/tally/xmltext.h"

namespace zel::tally {

namespace {

// A statement's text as it goes to Tally. A character XML cannot hold would
// make Tally refuse the whole batch over one odd line. The invisible format
// characters are left out too: a bidirectional control can make a narration
// show in Tally in another order than it reads, and a zero-width one makes
// two narrations that look the same differ.
QString posted_text(const QString& text) { return format_chars::strip(xml_chars::clean(text)); }

bool six_digits(const QString& s) {
  if (s.size() != 6) return false;
  for (QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

QString element(const char* tag, const QString& value) {
  const QString name = QLatin1String(tag);
  return u'<' + name + u'>' + value + QStringLiteral("</") + name + u'>';
}

}  // namespace

QString envelope(const std::optional<QString>& company, const QString& body, const QString& report) {
  QString out = QStringLiteral(
                    "<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA><REQUESTDESC>"
                    "<REPORTNAME>") +
                report + QStringLiteral("</REPORTNAME>");
  if (company && !company->isEmpty())
    out += QStringLiteral("<STATICVARIABLES><SVCURRENTCOMPANY>") + esc(*company) +
           QStringLiteral("</SVCURRENTCOMPANY></STATICVARIABLES>");
  // Whatever the messages carry, the document Tally reads holds only what XML can.
  return xml_chars::clean(out + QStringLiteral("</REQUESTDESC><REQUESTDATA>") + body +
                          QStringLiteral("</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>"));
}

QString wrap_messages(const std::optional<QString>& company, const QStringList& voucher_xml, const QString& report) {
  QString body;
  for (const QString& message : voucher_xml)
    body += QStringLiteral("<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">") + message + QStringLiteral("</TALLYMESSAGE>");
  return envelope(company, body, report);
}

QString new_ledger_xml(const QString& name, const QString& group) {
  return QStringLiteral("<LEDGER NAME=\"") + esc(name) + QStringLiteral("\" ACTION=\"Create\"><NAME.LIST><NAME>") +
         esc(name) + QStringLiteral("</NAME></NAME.LIST><PARENT>") + esc(group) +
         QStringLiteral("</PARENT><ISBILLWISEON>No</ISBILLWISEON></LEDGER>");
}

QString narration_marker(const QString& line_key) { return QStringLiteral(" [ZEL:") + line_key + u']'; }

QSet<QString> marked_keys(const QString& narration) {
  static const QRegularExpression marker(QStringLiteral("\\[ZEL:([0-9A-F]{10})\\]"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  QSet<QString> keys;
  for (auto it = marker.globalMatch(narration); it.hasNext();) keys.insert(it.next().captured(1));
  return keys;
}

QString new_voucher_xml(const models::StatementTxn& txn, const QString& bank_ledger, const QString& contra_ledger,
                        const QString& vch_type, bool narration_tag, const std::optional<bills::Allocation>& bills,
                        const QString& line_key) {
  // The direction gives the sign; a negative amount must not turn "-" into "--".
  const QString amount = txn.amount().abs().fixed(2);
  const QString d = parse_utils::fmt_tally_date(txn.date);
  QString narration = posted_text(txn.narration);
  if (narration_tag) narration += narration_marker(line_key.isEmpty() ? txn.key() : line_key);
  const QString instrument = first_chars(posted_text(txn.ref), 30);
  const QString kind = six_digits(instrument) ? QStringLiteral("Cheque") : QStringLiteral("Others");

  const bool in = txn.direction() == QStringLiteral("in");
  const QString party_amount = in ? amount : u'-' + amount;
  const QString bank_amount = in ? u'-' + amount : amount;
  // The debit entry is the deemed-positive one: the party on a withdrawal, the
  // bank on a deposit.
  const QString party_debit = in ? QStringLiteral("No") : QStringLiteral("Yes");
  const QString bank_debit = in ? QStringLiteral("Yes") : QStringLiteral("No");

  const QString party_entry = QStringLiteral("<ALLLEDGERENTRIES.LIST>") + element("LEDGERNAME", esc(contra_ledger)) +
                              element("ISDEEMEDPOSITIVE", party_debit) +
                              element("AMOUNT", party_amount) +
                              bills::bill_xml(bills, in ? QString() : QStringLiteral("-")) +
                              QStringLiteral("</ALLLEDGERENTRIES.LIST>");
  const QString bank_entry =
      QStringLiteral("<ALLLEDGERENTRIES.LIST>") + element("LEDGERNAME", esc(bank_ledger)) +
      element("ISDEEMEDPOSITIVE", bank_debit) + element("AMOUNT", bank_amount) +
      QStringLiteral("<BANKALLOCATIONS.LIST>") + element("DATE", d) + element("INSTRUMENTDATE", d) +
      element("TRANSACTIONTYPE", kind) + element("PAYMENTFAVOURING", esc(contra_ledger)) +
      element("INSTRUMENTNUMBER", esc(instrument)) + element("BANKERSDATE", d) + element("AMOUNT", bank_amount) +
      QStringLiteral("</BANKALLOCATIONS.LIST></ALLLEDGERENTRIES.LIST>");

  return QStringLiteral("<VOUCHER VCHTYPE=\"") + esc(vch_type) +
         QStringLiteral("\" ACTION=\"Create\" OBJVIEW=\"Accounting Voucher View\">") + element("DATE", d) +
         element("EFFECTIVEDATE", d) + element("VOUCHERTYPENAME", esc(vch_type)) + element("NARRATION", esc(narration)) +
         element("PERSISTEDVIEW", QStringLiteral("Accounting Voucher View")) +
         (in ? bank_entry + party_entry : party_entry + bank_entry) + QStringLiteral("</VOUCHER>");
}

}  // namespace zel::tally

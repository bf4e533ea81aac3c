/*
 * Builds the XML text of export requests; nothing is sent here. Except for companies, each request
 * is head, the caller's static_block and definition, joined in that order: head leaves DESC open,
 * the block goes inside it, and definition adds the TDL and closes the envelope. The id given to
 * head and to definition must be the same, since the header asks for the collection by that name.
 */
#include "zel/tally/requests.h"

#include "zel/tally/endpoint.h"
#include "zel/tally/party_bills.h"
#include "zel/tally/xmltext.h"

namespace zel::tally::requests {

namespace {

// arg runs before static_block is appended, so a "%1" in a company name is not replaced.
QString head(const QString& id) {
  return QStringLiteral(
             "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Collection</TYPE><ID>%1"
             "</ID></HEADER><BODY><DESC>")
      .arg(id);
}

// The collection's definition up to its methods; `rest` closes the collection
// and may add formulae.
QString definition(const QString& id, const QString& type, const QString& methods_and_filter, const QString& formulae = {}) {
  return QStringLiteral("<TDL><TDLMESSAGE><COLLECTION NAME=\"") + id + QStringLiteral("\" ISMODIFY=\"No\"><TYPE>") +
         type + QStringLiteral("</TYPE>") + methods_and_filter + QStringLiteral("</COLLECTION>") + formulae +
         QStringLiteral("</TDLMESSAGE></TDL></DESC></BODY></ENVELOPE>");
}

QString name_and(const QString& method) {
  return QStringLiteral("<NATIVEMETHOD>Name</NATIVEMETHOD><NATIVEMETHOD>") + method + QStringLiteral("</NATIVEMETHOD>");
}

}  // namespace

QString companies() { return QString::fromUtf8(endpoint::PROBE); }

QString ledgers(const QString& static_block) {
  return head(QStringLiteral("ZELLedgers")) + static_block +
         definition(QStringLiteral("ZELLedgers"), QStringLiteral("Ledger"), name_and(QStringLiteral("Parent")));
}

QString groups(const QString& static_block) {
  return head(QStringLiteral("ZELGroups")) + static_block +
         definition(QStringLiteral("ZELGroups"), QStringLiteral("Group"), name_and(QStringLiteral("Parent")));
}

QString voucher_types(const QString& static_block) {
  return head(QStringLiteral("ZELVchTypes")) + static_block +
         definition(QStringLiteral("ZELVchTypes"), QStringLiteral("VoucherType"), name_and(QStringLiteral("Parent")));
}

// For the ledger A&B the filter reads $Name = "A&amp;B". A name that itself holds the text &quot;
// keeps it: esc has made it &amp;quot;, which the replacement does not match.
QString ledger_balance(const QString& static_block, const QString& ledger) {
  // The only double quotes in tdl_str's text delimit its literals; they stay
  // as written and everything else is escaped for XML.
  const QString name_expression = esc(tdl_str(ledger)).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  return head(QStringLiteral("ZELLedBal")) + static_block +
         definition(QStringLiteral("ZELLedBal"), QStringLiteral("Ledger"),
                    name_and(QStringLiteral("ClosingBalance")) + QStringLiteral("<FILTER>ZELOnlyThis</FILTER>"),
                    QStringLiteral("<SYSTEM TYPE=\"Formulae\" NAME=\"ZELOnlyThis\">$Name = ") + name_expression +
                        QStringLiteral("</SYSTEM>"));
}

// ZELIsBillWise keeps only the ledgers with the flag on, and the flag is fetched as well, so
// TallyClient::billwise_ledgers can check it again in the reply.
QString billwise_ledgers(const QString& static_block) {
  return head(QStringLiteral("ZELBillWise")) + static_block +
         definition(QStringLiteral("ZELBillWise"), QStringLiteral("Ledger"),
                    name_and(QStringLiteral("IsBillWiseOn")) + QStringLiteral("<FILTER>ZELIsBillWise</FILTER>"),
                    QStringLiteral("<SYSTEM TYPE=\"Formulae\" NAME=\"ZELIsBillWise\">$IsBillWiseOn</SYSTEM>"));
}

}  // namespace zel::tally::requests

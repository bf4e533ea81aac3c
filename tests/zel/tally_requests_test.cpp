/*
 * Builds request texts without any server and compares them with the expected XML and formulas.
 * Most collection requests share one frame, put together here from HEAD, a static block and a
 * tail, while requests with a filter spell out their own ending. The last tests cover tdl_str,
 * whose quoting keeps a ledger name inside the string it is compared with.
 */
#include <gtest/gtest.h>

#include "zel/tally/client.h"
#include "zel/tally/endpoint.h"
#include "zel/tally/party_bills.h"
#include "zel/tally/requests.h"

using namespace zel::tally;

namespace {

// Stops inside the open DESC element: the static block and then the TDL part have to follow in
// that order, and the latter closes DESC, BODY and ENVELOPE.
const QString HEAD = QStringLiteral(
    "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Collection</TYPE><ID>%1</ID>"
    "</HEADER><BODY><DESC>");
// Names no company and no date; the builders are expected to insert a block unchanged, so this
// short one is enough.
const QString BLOCK = QStringLiteral("<STATICVARIABLES><SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT></STATICVARIABLES>");

}  // namespace

TEST(TallyRequests, CollectionRequestsAreTheExactTexts) {
  // The only builder here that takes no static block, as the list of companies is not asked of a
  // particular company.
  EXPECT_EQ(requests::companies(),
            QStringLiteral("<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Collection</TYPE>"
                           "<ID>ZELCompanies</ID></HEADER><BODY><DESC><STATICVARIABLES><SVEXPORTFORMAT>$$SysName:XML"
                           "</SVEXPORTFORMAT></STATICVARIABLES><TDL><TDLMESSAGE><COLLECTION NAME=\"ZELCompanies\" "
                           "ISMODIFY=\"No\"><TYPE>Company</TYPE><NATIVEMETHOD>Name</NATIVEMETHOD></COLLECTION></TDLMESSAGE>"
                           "</TDL></DESC></BODY></ENVELOPE>"));
  // The id must be the one given to HEAD, because the header's ID names the collection defined
  // here.
  const auto tail = [](const QString& id, const QString& type, const QString& method) {
    return QStringLiteral("<TDL><TDLMESSAGE><COLLECTION NAME=\"%1\" ISMODIFY=\"No\"><TYPE>%2</TYPE><NATIVEMETHOD>Name"
                          "</NATIVEMETHOD><NATIVEMETHOD>%3</NATIVEMETHOD></COLLECTION></TDLMESSAGE></TDL></DESC></BODY>"
                          "</ENVELOPE>")
        .arg(id, type, method);
  };
  EXPECT_EQ(requests::ledgers(BLOCK),
            HEAD.arg(QStringLiteral("ZELLedgers")) + BLOCK + tail(QStringLiteral("ZELLedgers"), QStringLiteral("Ledger"), QStringLiteral("Parent")));
  EXPECT_EQ(requests::groups(BLOCK),
            HEAD.arg(QStringLiteral("ZELGroups")) + BLOCK + tail(QStringLiteral("ZELGroups"), QStringLiteral("Group"), QStringLiteral("Parent")));
  EXPECT_EQ(requests::voucher_types(BLOCK), HEAD.arg(QStringLiteral("ZELVchTypes")) + BLOCK +
                                                tail(QStringLiteral("ZELVchTypes"), QStringLiteral("VoucherType"), QStringLiteral("Parent")));
  // Adds a FILTER and its formula, so Tally sends only ledgers with bill-wise details on; the
  // shared tail has no place for either.
  EXPECT_EQ(requests::billwise_ledgers(BLOCK),
            HEAD.arg(QStringLiteral("ZELBillWise")) + BLOCK +
                QStringLiteral("<TDL><TDLMESSAGE><COLLECTION NAME=\"ZELBillWise\" ISMODIFY=\"No\"><TYPE>Ledger</TYPE>"
                               "<NATIVEMETHOD>Name</NATIVEMETHOD><NATIVEMETHOD>IsBillWiseOn</NATIVEMETHOD><FILTER>ZELIsBillWise"
                               "</FILTER></COLLECTION><SYSTEM TYPE=\"Formulae\" NAME=\"ZELIsBillWise\">$IsBillWiseOn</SYSTEM>"
                               "</TDLMESSAGE></TDL></DESC></BODY></ENVELOPE>"));
}

TEST(TallyRequests, ClosingBalanceRequestOfAPlainName) {
  const TallyClient client(QStringLiteral("http://localhost:9000"), QStringLiteral("Acme Traders"));
  // The nullopt stands for the start date, which leaves SVTODATE as the sole date in the block. A
  // name without quotes stays one plain string in the formula.
  EXPECT_EQ(requests::ledger_balance(client.static_block(std::nullopt, QDate(2024, 3, 31)), QStringLiteral("Current Account")),
            QStringLiteral(
                "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Collection</TYPE><ID>ZELLedBal"
                "</ID></HEADER><BODY><DESC><STATICVARIABLES><SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT><SVCURRENTCOMPANY>"
                "Acme Traders</SVCURRENTCOMPANY><SVTODATE TYPE=\"Date\">31-Mar-2024</SVTODATE></STATICVARIABLES><TDL>"
                "<TDLMESSAGE><COLLECTION NAME=\"ZELLedBal\" ISMODIFY=\"No\"><TYPE>Ledger</TYPE><NATIVEMETHOD>Name"
                "</NATIVEMETHOD><NATIVEMETHOD>ClosingBalance</NATIVEMETHOD><FILTER>ZELOnlyThis</FILTER></COLLECTION>"
                "<SYSTEM TYPE=\"Formulae\" NAME=\"ZELOnlyThis\">$Name = \"Current Account\"</SYSTEM></TDLMESSAGE></TDL>"
                "</DESC></BODY></ENVELOPE>"));
}

// A bare quote would end the TDL string early and let the rest of the name be read as formula. The
// name is therefore split at its quotes first, and & and < are escaped for XML within the pieces.
TEST(TallyRequests, QuotesInALedgerNameCannotChangeTheFormula) {
  const QString request = requests::ledger_balance(BLOCK, QStringLiteral("Say \"Hi\" & <Co>"));
  EXPECT_TRUE(request.contains(QStringLiteral(
      "$Name = \"Say \" + $$StrByCharCode:34 + \"Hi\" + $$StrByCharCode:34 + \" &amp; &lt;Co&gt;\"</SYSTEM>")))
      << request.toStdString();
}

TEST(TdlStr, WritesAnyTextAsAStringExpression) {
  EXPECT_EQ(tdl_str(QStringLiteral("Acme Traders")), QStringLiteral("\"Acme Traders\""));
  // Empty text still gives a string literal; with nothing after the equals sign the formula would
  // be incomplete.
  EXPECT_EQ(tdl_str(QString()), QStringLiteral("\"\""));
  EXPECT_EQ(tdl_str(QStringLiteral("\"")), QStringLiteral("$$StrByCharCode:34"));
  EXPECT_EQ(tdl_str(QStringLiteral("Say \"Hi\" Ltd")),
            QStringLiteral("\"Say \" + $$StrByCharCode:34 + \"Hi\" + $$StrByCharCode:34 + \" Ltd\""));
  // No empty literals are written before, between or after quotes: two quotes give two character
  // codes joined by one +.
  EXPECT_EQ(tdl_str(QStringLiteral("\"\"")), QStringLiteral("$$StrByCharCode:34 + $$StrByCharCode:34"));
}

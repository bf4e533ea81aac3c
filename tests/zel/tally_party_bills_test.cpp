// A party's open bills and the bill-wise ledgers, read from Tally.
#include <gtest/gtest.h>

#include "tests/support/fake_tally.h"
#include "zel/books/bills.h"
#include "zel/tally/client.h"

using namespace zel::tally;
using test_support::FakeReply;
using test_support::FakeTally;
using zel::Decimal;

namespace {

FakeReply reply(const QString& text) { return FakeReply{200, "OK", "text/xml", {}, text.toUtf8()}; }

// Name and party go in without XML escaping, so pass text free of & and <. Both are filled in by
// one arg() call, which keeps a %2 inside a name from being replaced in turn.
QString bill_row(const QString& name, const QString& party) {
  return QStringLiteral("<ZELBILL><NAME>%1</NAME><BILLDATE>2024-04-01</BILLDATE><PENDING>-10.00</PENDING>"
                        "<ORIGINAL>-10.00</ORIGINAL><OVERDUE>2</OVERDUE><PARTY>%2</PARTY></ZELBILL>")
      .arg(name, party);
}

}  // namespace

// Compares the whole request, so a change to any field, tag or formula of the report shows up
// here. The company A & B is only XML-escaped, but the party also stands inside a formula: its
// quotes become $$StrByCharCode:34 pieces joined by +, and the quotes that delimit those pieces
// are written as &quot;.
TEST(PartyBills, RequestText) {
  FakeTally tally;
  tally.answer_with(reply(QStringLiteral("<ENVELOPE><ZELBILLS></ZELBILLS></ENVELOPE>")));
  const TallyClient client(tally.url(), QStringLiteral("A & B"), 5);
  client.party_bills(QStringLiteral("A & \"B\" Co"), QDate(2025, 4, 7));
  ASSERT_EQ(tally.requests().size(), 1u);
  // The amount formulas negate debits and turn a "(-)" into a plain minus, so a debit of 10
  // arrives as -10. An empty due-day count is sent as 0, an empty bill date as an empty string,
  // and the ZELbOpen filter leaves out bills whose closing balance is empty.
  EXPECT_EQ(
      tally.requests()[0].text(),
      QStringLiteral(
          "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Data</TYPE><ID>ZELBills</ID>"
          "</HEADER><BODY><DESC><STATICVARIABLES><SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>"
          "<SVCURRENTCOMPANY>A &amp; B</SVCURRENTCOMPANY><SVTODATE TYPE=\"Date\">07-Apr-2025</SVTODATE>"
          "</STATICVARIABLES><TDL><TDLMESSAGE><REPORT NAME=\"ZELBills\"><FORMS>ZELBillsF</FORMS></REPORT>"
          "<FORM NAME=\"ZELBillsF\"><PARTS>ZELBillsP</PARTS><XMLTAG>ZELBILLS</XMLTAG></FORM><PART NAME=\"ZELBillsP\">"
          "<LINES>ZELBillsL</LINES><REPEAT>ZELBillsL : ZELBillsC</REPEAT><SCROLLED>Vertical</SCROLLED></PART>"
          "<LINE NAME=\"ZELBillsL\"><FIELDS>ZELbName,ZELbDate,ZELbPend,ZELbOrig,ZELbOver,ZELbParty</FIELDS>"
          "<XMLTAG>ZELBILL</XMLTAG></LINE>"
          "<FIELD NAME=\"ZELbName\"><SET>$Name</SET><XMLTAG>NAME</XMLTAG></FIELD>"
          "<FIELD NAME=\"ZELbDate\"><SET>if $$IsEmpty:$BillDate then &quot;&quot; else "
          "$$PyrlYYYYMMDDFormat:$BillDate:&quot;-&quot;</SET><XMLTAG>BILLDATE</XMLTAG></FIELD>"
          "<FIELD NAME=\"ZELbPend\"><SET>$$StringFindAndReplace:(if $$IsDebit:$ClosingBalance then "
          "-$$NumValue:$ClosingBalance else $$NumValue:$ClosingBalance):&quot;(-)&quot;:&quot;-&quot;</SET>"
          "<XMLTAG>PENDING</XMLTAG></FIELD>"
          "<FIELD NAME=\"ZELbOrig\"><SET>$$StringFindAndReplace:(if $$IsDebit:$OpeningBalance then "
          "-$$NumValue:$OpeningBalance else $$NumValue:$OpeningBalance):&quot;(-)&quot;:&quot;-&quot;</SET>"
          "<XMLTAG>ORIGINAL</XMLTAG></FIELD>"
          "<FIELD NAME=\"ZELbOver\"><SET>if $$IsEmpty:$_OverDueDays then 0 else $$String:$_OverDueDays</SET>"
          "<XMLTAG>OVERDUE</XMLTAG></FIELD>"
          "<FIELD NAME=\"ZELbParty\"><SET>$Parent</SET><XMLTAG>PARTY</XMLTAG></FIELD>"
          "<COLLECTION NAME=\"ZELBillsC\"><TYPE>Bill</TYPE><FETCH>Name, BillDate, ClosingBalance, OpeningBalance, "
          "Parent, _OverDueDays</FETCH><FILTER>ZELbOfParty,ZELbOpen</FILTER></COLLECTION>"
          "<SYSTEM TYPE=\"Formulae\" NAME=\"ZELbOfParty\">$$IsEqual:$Parent:(&quot;A &amp; &quot; + "
          "$$StrByCharCode:34 + &quot;B&quot; + $$StrByCharCode:34 + &quot; Co&quot;)</SYSTEM>"
          "<SYSTEM TYPE=\"Formulae\" NAME=\"ZELbOpen\">NOT $$IsEmpty:$ClosingBalance</SYSTEM>"
          "</TDLMESSAGE></TDL></DESC></BODY></ENVELOPE>"));

  // Without a company name the SVCURRENTCOMPANY element is left out altogether, not sent empty.
  // This is the second request to the same fake, hence index 1 below.
  const TallyClient current(tally.url(), std::nullopt, 5);
  current.party_bills(QStringLiteral("X"), QDate(2025, 4, 7));
  EXPECT_FALSE(tally.requests()[1].text().contains(QStringLiteral("SVCURRENTCOMPANY")));
}

TEST(PartyBills, BillsOfTheFakeBecomeReceiptBills) {
  FakeTally tally;
  const TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  const auto rows = client.party_bills(QStringLiteral("Customer A & Co"), QDate(2024, 4, 10));
  // An ASSERT, because the lines after it index into the rows and would read past the end of a
  // shorter list.
  ASSERT_EQ(rows.size(), 2u);
  // Rows keep the sign of the report, where a debit is negative; bills_for_receipt hands on
  // positive amounts for bills that a receipt can settle, as the 15000.00 below shows.
  EXPECT_EQ(rows[0].pending, Decimal::from_text(u"-25000.00"));
  const auto bills = zel::bills::bills_for_receipt(rows);
  ASSERT_EQ(bills.size(), 2u);
  EXPECT_EQ(bills[0].name, QStringLiteral("INV-1"));
  EXPECT_EQ(bills[1].pending, Decimal::from_text(u"15000.00"));
  // A ledger without bills is an ordinary case and gives an empty list, not an error.
  EXPECT_TRUE(client.party_bills(QStringLiteral("Rent"), QDate(2024, 4, 10)).empty());
}

TEST(PartyBills, ReplyReading) {
  FakeTally tally;
  const TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  const QString acme = QStringLiteral("Acme Ltd");

  // The client checks the party of each row again after Tally's own filter. Bill 2 matches once
  // blanks and letter case are ignored, bill 4 is kept because it names no party to compare, and
  // bill 3 of Other Co is dropped, which leaves 1, 2 and 4.
  tally.answer_with(reply(QStringLiteral("<ENVELOPE><ZELBILLS>") + bill_row(QStringLiteral("1"), acme) +
                          bill_row(QStringLiteral("2"), QStringLiteral(" acme ltd ")) +
                          bill_row(QStringLiteral("3"), QStringLiteral("Other Co")) + bill_row(QStringLiteral("4"), QString()) +
                          QStringLiteral("</ZELBILLS></ENVELOPE>")));
  QStringList names;
  for (const auto& r : client.party_bills(acme, QDate(2024, 4, 10))) names << r.name;
  EXPECT_EQ(names, QStringList({"1", "2", "4"}));

  // The tags and the trailing line break must not reach the message shown to the user. The reason
  // stays empty, so code that branches on reason() cannot single out this error.
  tally.answer_with(reply(QStringLiteral("<RESPONSE>Unknown Request, cannot be processed</RESPONSE>\r\n")));
  try {
    client.party_bills(acme, QDate(2024, 4, 10));
    ADD_FAILURE() << "an error reply must raise";
  } catch (const TallyError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Tally did not return the bill details: Unknown Request, cannot be processed"));
    EXPECT_EQ(e.reason(), QString());
  }
  // A long error text is shortened: 198 of the 300 characters reach the message. The envelope is
  // left unclosed as well, so the error has to be found without a well-formed document.
  tally.answer_with(reply(QStringLiteral("<ENVELOPE><LINEERROR>") + QString(300, u'x') + QStringLiteral("</LINEERROR>")));
  try {
    client.party_bills(acme, QDate(2024, 4, 10));
    ADD_FAILURE() << "an error reply must raise";
  } catch (const TallyError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Tally did not return the bill details: ") + QString(198, u'x'));
  }
  // The report's tag without bills, or a reply without any error word: no open bills.
  for (const QString& text : {QStringLiteral("<ENVELOPE><zelbills>error</zelbills></ENVELOPE>"),
                              QStringLiteral("<ENVELOPE><DATA>nothing</DATA></ENVELOPE>"), QString()}) {
    // In the first text the report's own tag, matched in any letter case, outweighs the word
    // "error" inside it. The last one, a null string, is sent as an empty body and also counts as
    // no open bills, so an empty list does not prove that Tally ran the report.
    tally.answer_with(reply(text));
    EXPECT_TRUE(client.party_bills(acme, QDate(2024, 4, 10)).empty()) << text.toStdString();
  }
}

// Only an explicit No removes a ledger. A & B carries no flag and is kept, since the request
// already filters on $IsBillWiseOn; On is kept although its YES is in capitals, padded with blanks
// and in a tag with an attribute.
TEST(BillwiseLedgers, FromTheFakeAndFromOddReplies) {
  FakeTally tally;
  const TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  EXPECT_EQ(client.billwise_ledgers(), QSet<QString>{QStringLiteral("Customer A & Co")});
  // The sample call above was the first request to this fake, so index 0 is its text.
  EXPECT_TRUE(tally.requests()[0].text().contains(QStringLiteral("<ID>ZELBillWise</ID>")));
  tally.answer_with(reply(QStringLiteral(
      "<ENVELOPE><LEDGER NAME=\"Off\"><ISBILLWISEON>No</ISBILLWISEON></LEDGER>"
      "<LEDGER NAME=\"A &amp; B\" RESERVEDNAME=\"\"><PARENT>Sundry Debtors</PARENT></LEDGER>"
      "<LEDGER NAME=\"On\">\r\n<ISBILLWISEON TYPE=\"Logical\"> YES </ISBILLWISEON></LEDGER></ENVELOPE>")));
  EXPECT_EQ(client.billwise_ledgers(), QSet<QString>({QStringLiteral("A & B"), QStringLiteral("On")}));
}

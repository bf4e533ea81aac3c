// The fake TallyPrime itself: later tests rely on it answering each request
// form from its scenario.
#include <gtest/gtest.h>

#include "tests/support/fake_tally.h"
#include "zel/tally/client.h"
#include "zel/tally/party_bills.h"
#include "zel/tally/xmltext.h"

using namespace zel::tally;
using test_support::FakeScenario;
using test_support::StyleAnswer;
using test_support::FakeTally;

namespace {

// Sends hand-built export requests to a FakeTally and looks at the raw replies, mostly by counting
// tags, so the fake is checked apart from the program's own parsers. daybook_request puts the
// request's identity, the company and period block from a TallyClient and an optional TDL tail
// into one envelope. The client only posts the text: the fake has to work out company, period and
// style from the envelope itself.
QString daybook_request(const QString& id_part, const QString& block, const QString& tail = QString()) {
  return QStringLiteral("<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST>") + id_part +
         QStringLiteral("</HEADER><BODY><DESC>") + block + tail + QStringLiteral("</DESC></BODY></ENVELOPE>");
}

}  // namespace

TEST(FakeTally, DayBookFollowsCompanyPeriodAndStyle) {
  FakeTally tally;
  const TallyClient acme(tally.url(), QStringLiteral("Acme Traders"), 5);
  const QString april = acme.static_raw(QDate(2024, 4, 1), QDate(2024, 4, 30));
  // The same month with the period written in the client's other form; both have to select the
  // same three vouchers.
  const QString april_iso = acme.static_raw(QDate(2024, 4, 1), QDate(2024, 4, 30), true);
  const QString prime = daybook_request(QStringLiteral("<TYPE>Data</TYPE><ID>Day Book</ID>"), april);
  EXPECT_EQ(acme.post(prime).count(QStringLiteral("<VOUCHER ")), 3);
  EXPECT_EQ(acme.post(daybook_request(QStringLiteral("<TYPE>Data</TYPE><ID>Day Book</ID>"), april_iso))
                .count(QStringLiteral("<VOUCHER ")),
            3);
  // A collection is defined inside the request itself, so the fake has to recognise the style from
  // the TDL as well as from the header.
  const QString collection = daybook_request(
      QStringLiteral("<TYPE>Collection</TYPE><ID>ZELVouchers</ID>"), acme.static_raw(QDate(2024, 5, 1), QDate(2024, 5, 31)),
      QStringLiteral("<TDL><TDLMESSAGE><COLLECTION NAME=\"ZELVouchers\" ISMODIFY=\"No\"><TYPE>Voucher</TYPE>"
                     "<NATIVEMETHOD>*</NATIVEMETHOD></COLLECTION></TDLMESSAGE></TDL>"));
  const QString may = acme.post(collection);
  EXPECT_EQ(may.count(QStringLiteral("<VOUCHER ")), 1);
  EXPECT_TRUE(may.contains(QStringLiteral("ICICI Current")));

  // Only the native collection is cut down to voucher heads. The Day Book request checked after it
  // must keep its ledger lines, which shows that a style's answer is set for that style alone.
  tally.update_scenario([](FakeScenario& s) { s.styles = {{QStringLiteral("collection_native"), StyleAnswer::HeadsOnly}}; });
  EXPECT_FALSE(acme.post(collection).contains(QStringLiteral("LEDGERENTRIES.LIST")));
  EXPECT_TRUE(acme.post(prime).contains(QStringLiteral("ALLLEDGERENTRIES.LIST")));

  // A known company without vouchers in the period gives a reply with none, unlike the unknown
  // company below, which gets an error line.
  const TallyClient beta(tally.url(), QStringLiteral("Beta & Sons"), 5);
  EXPECT_EQ(beta.post(daybook_request(QStringLiteral("<TYPE>Data</TYPE><ID>Day Book</ID>"),
                                      beta.static_raw(QDate(2024, 4, 1), QDate(2024, 4, 30))))
                .count(QStringLiteral("<VOUCHER ")),
            0);
  const TallyClient unknown(tally.url(), QStringLiteral("Gamma"), 5);
  // The company's name is inside the request text, so it is swapped there; the client's own
  // company is not added by post. The error arrives as reply text and not as an exception.
  EXPECT_TRUE(unknown.post(QString(prime).replace(QStringLiteral("Acme Traders"), QStringLiteral("Gamma")))
                  .contains(QStringLiteral("<LINEERROR>")));
}

// The party's name is first made a TDL string and then escaped for XML. The fake has to undo both
// to match "Customer A & Co", whose ampersand would otherwise break the request or the comparison.
TEST(FakeTally, PartyBillsFollowTheTdlStringOfTheParty) {
  FakeTally tally;
  const TallyClient acme(tally.url(), QStringLiteral("Acme Traders"), 5);
  const auto request = [&](const QString& party) {
    return QStringLiteral("<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Data</TYPE>"
                          "<ID>ZELBills</ID></HEADER><BODY><DESC>") +
           acme.static_block(std::nullopt, QDate(2024, 4, 7)) +
           QStringLiteral("<TDL><TDLMESSAGE><SYSTEM TYPE=\"Formulae\" NAME=\"ZELbOfParty\">$$IsEqual:$Parent:(") +
           esc(tdl_str(party)) + QStringLiteral(")</SYSTEM></TDLMESSAGE></TDL></DESC></BODY></ENVELOPE>");
  };
  EXPECT_EQ(acme.post(request(QStringLiteral("Customer A & Co"))).count(QStringLiteral("<ZELBILL>")), 2);
  // A ledger that exists but has no bills gives an empty answer.
  EXPECT_EQ(acme.post(request(QStringLiteral("Rent"))).count(QStringLiteral("<ZELBILL>")), 0);
}

TEST(FakeTally, UnknownRequestsAreAnsweredAsTallyDoes) {
  FakeTally tally;
  const TallyClient client(tally.url(), std::nullopt, 5);
  // Tally answers a request it does not know with this plain line, so the text is compared whole,
  // with its line end.
  EXPECT_EQ(client.post(QStringLiteral("<ENVELOPE/>")), QStringLiteral("<RESPONSE>Unknown Request, cannot be processed</RESPONSE>\r\n"));
  EXPECT_EQ(client.list_ledgers().size(), 8);  // no company named: the current one
}

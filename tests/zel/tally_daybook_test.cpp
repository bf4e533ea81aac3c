/*
 * Builds small Tally replies as text, or gets them from a FakeTally through TallyClient, and
 * checks the bank entries read out of them. The helpers at the top nest: an allocation goes into a
 * ledger line, and lines follow HEAD inside a voucher. Most tests give such a text to
 * parse_bank_entries with a bank ledger name and compare the fields. Its result then serves as the
 * yardstick for take_bank_entries, which empties the reply it is handed, and for read_bank_entries
 * with give_text, which fill in raw_xml later. The text helpers tag, amt, norm and window are also
 * tested on their own.
 */
#include <gtest/gtest.h>

#include "tests/support/fake_tally.h"
#include "tests/support/fake_tally_xml.h"
#include "zel/tally/client.h"
#include "zel/tally/daybook.h"
#include "zel/tally/tables.h"

using namespace zel::tally;
using test_support::FakeTally;
using test_support::FakeVoucher;
using zel::Decimal;

namespace {

Decimal dec(const char16_t* text) { return Decimal::from_text(QStringView(text)); }

// `head` lands directly behind the word VOUCHER in the opening tag, so it must be empty or start
// with a space, as " VCHTYPE=..." does.
QString voucher_xml(const QString& head, const QString& body) {
  // Both texts go into one arg call, which replaces in a single pass: a %1 or %2 inside `body`
  // would stay as it is.
  return QStringLiteral("<ENVELOPE><VOUCHER%1>%2</VOUCHER></ENVELOPE>").arg(head, body);
}

// A negative amount is money into the bank, a positive one money out. `list` names the element at
// both ends, so a test can choose between the two kinds of ledger list.
QString line(const QString& ledger, const QString& amount, const QString& allocations = QString(),
             const QString& list = QStringLiteral("ALLLEDGERENTRIES.LIST")) {
  // The allocations come after the line's own AMOUNT. They hold AMOUNT elements too, so the first
  // one in the content is the line's.
  return QStringLiteral("<%1><LEDGERNAME>%2</LEDGERNAME><AMOUNT>%3</AMOUNT>%4</%1>").arg(list, ledger, amount, allocations);
}

// The parameters are not in the order of the XML: `bankers` is %3 but is printed before the other
// two. Left out, it gives an empty BANKERSDATE element, not a missing one. The allocation's DATE
// is a day before the one in HEAD, so a mix-up of the two would show.
QString alloc(const QString& amount, const QString& instrument = QString(), const QString& bankers = QString()) {
  return QStringLiteral("<BANKALLOCATIONS.LIST><DATE>20240401</DATE><BANKERSDATE>%3</BANKERSDATE><INSTRUMENTNUMBER>%2"
                        "</INSTRUMENTNUMBER><AMOUNT>%1</AMOUNT></BANKALLOCATIONS.LIST>")
      .arg(amount, instrument, bankers);
}

// The values are picked to differ from what could be read in their place: Payment against a
// VCHTYPE of Receipt, and Party Ledger against the ledger names of the lines.
const QString HEAD = QStringLiteral("<DATE>20240402</DATE><GUID>g-1</GUID><NARRATION>Rent</NARRATION>"
                                    "<VOUCHERTYPENAME>Payment</VOUCHERTYPENAME><VOUCHERNUMBER>12</VOUCHERNUMBER>"
                                    "<PARTYLEDGERNAME>Party Ledger</PARTYLEDGERNAME><MASTERID>99</MASTERID>");

}  // namespace

TEST(ParseBankEntries, OneEntryPerAllocationWithItsPositionMarker) {
  const QString xml = voucher_xml(
      QStringLiteral(" VCHTYPE=\"Receipt\""),
      HEAD + line(QStringLiteral("Customer"), QStringLiteral("15000.00")) +
          line(QStringLiteral("HDFC Bank"), QStringLiteral("-15,000.00"),
               alloc(QStringLiteral("-10,000.00"), QStringLiteral("100201"), QStringLiteral("20240403")) +
                   alloc(QStringLiteral("-5000.00"), QStringLiteral("100202"))));
  // Case and spacing differ from the "HDFC Bank" of the voucher on purpose; the names are compared
  // in the form norm gives.
  const auto entries = parse_bank_entries(xml, QStringLiteral("  hdfc   BANK "));
  ASSERT_EQ(entries.size(), 2u);
  const auto& a = *entries[0];
  EXPECT_EQ(a.date, QDate(2024, 4, 2));
  // The VOUCHERTYPENAME element wins over the VCHTYPE attribute, which says Receipt here.
  EXPECT_EQ(a.vch_type, QStringLiteral("Payment"));
  EXPECT_EQ(a.vch_no, QStringLiteral("12"));
  // The sign moves into `direction`: -10,000.00 becomes 10000.00 and "in".
  EXPECT_EQ(a.amount, dec(u"10000.00"));
  EXPECT_EQ(a.direction, QStringLiteral("in"));
  // The party is the ledger of the other line; PARTYLEDGERNAME would have given Party Ledger.
  EXPECT_EQ(a.party, QStringLiteral("Customer"));
  EXPECT_EQ(a.narration, QStringLiteral("Rent"));
  EXPECT_EQ(a.instrument_no, QStringLiteral("100201"));
  EXPECT_EQ(a.bankers_date, QDate(2024, 4, 3));
  EXPECT_EQ(a.guid, QStringLiteral("g-1"));
  EXPECT_EQ(a.master_id, QStringLiteral("99"));
  // The marker holds the line's index and then the allocation's, both from 0. HDFC Bank is the
  // second line and this is its first allocation, hence 1:0.
  EXPECT_TRUE(a.raw_xml.endsWith(QStringLiteral("</VOUCHER><!--zel:1:0-->")));
  EXPECT_TRUE(a.raw_xml.startsWith(QStringLiteral("<VOUCHER VCHTYPE")));
  const auto& b = *entries[1];
  EXPECT_EQ(b.amount, dec(u"5000.00"));
  EXPECT_EQ(b.instrument_no, QStringLiteral("100202"));
  // An empty BANKERSDATE reads as no date, and the entry is still kept.
  EXPECT_EQ(b.bankers_date, std::nullopt);
  EXPECT_TRUE(b.raw_xml.endsWith(QStringLiteral("<!--zel:1:1-->")));

  // The marker finds the very allocation again in raw_xml.
  const QString voucher = b.raw_xml.left(b.raw_xml.indexOf(QStringLiteral("<!--zel:")));
  auto lines = LEDGER_LIST.globalMatch(voucher);
  lines.next();
  const QString content = lines.next().captured(2);
  auto allocs = BANK_ALLOC.globalMatch(content);
  allocs.next();
  EXPECT_EQ(tag(allocs.next().capturedView(1), QStringLiteral("INSTRUMENTNUMBER")), QStringLiteral("100202"));
}

// A bank line without allocations gives one entry for the whole line, with -1 as its allocation
// index.
TEST(ParseBankEntries, LinesWithoutAllocationsAndSeveralBankLines) {
  const QString xml = voucher_xml(
      QString(), HEAD + line(QStringLiteral("Current  A/c"), QStringLiteral("750"), QString(), QStringLiteral("LEDGERENTRIES.LIST")) +
                     line(QStringLiteral("Rent"), QStringLiteral("-1000")) +
                     line(QStringLiteral("current a/c"), QStringLiteral("250.00")));
  const auto entries = parse_bank_entries(xml, QStringLiteral("Current A/c"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->amount, dec(u"750"));
  // Compares the text as well, so that 750 does not come back as 750.00.
  EXPECT_EQ(entries[0]->amount.to_string(), QStringLiteral("750"));
  EXPECT_EQ(entries[0]->direction, QStringLiteral("out"));
  EXPECT_TRUE(entries[0]->raw_xml.endsWith(QStringLiteral("<!--zel:0:-1-->")));
  EXPECT_TRUE(entries[0]->instrument_no.isEmpty());
  // The index is 2, not 1: it counts the Rent line between the two bank lines, and lines of both
  // list names in one sequence.
  EXPECT_TRUE(entries[1]->raw_xml.endsWith(QStringLiteral("<!--zel:2:-1-->")));
  EXPECT_EQ(entries[0]->party, QStringLiteral("Rent"));
  // For this entry the first line of the voucher is the bank ledger too, so it is passed over and
  // Rent is the party again.
  EXPECT_EQ(entries[1]->party, QStringLiteral("Rent"));
}

TEST(ParseBankEntries, AmountsAndPartyFallbacks) {
  // An allocation of 0 takes the line's amount.
  auto entries = parse_bank_entries(
      voucher_xml(QString(), HEAD + line(QStringLiteral("Bank"), QStringLiteral("-500.00"), alloc(QStringLiteral("0")))),
      QStringLiteral("Bank"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->amount, dec(u"500.00"));
  // The direction follows the line's -500.00 as well, as an allocation of 0 has no sign to go by.
  EXPECT_EQ(entries[0]->direction, QStringLiteral("in"));
  // No other line: the party is PARTYLEDGERNAME; so too when the first other line has no name.
  EXPECT_EQ(parse_bank_entries(voucher_xml(QString(), HEAD + line(QStringLiteral("Bank"), QStringLiteral("5"))),
                               QStringLiteral("Bank"))[0]->party,
            QStringLiteral("Party Ledger"));
  // The nameless line at index 0 settles the matter: the search does not go on to Later at index
  // 2.
  EXPECT_EQ(parse_bank_entries(voucher_xml(QString(), HEAD + line(QString(), QStringLiteral("1")) +
                                                          line(QStringLiteral("Bank"), QStringLiteral("5")) +
                                                          line(QStringLiteral("Later"), QStringLiteral("1"))),
                               QStringLiteral("Bank"))[0]->party,
            QStringLiteral("Party Ledger"));
  // Letters only: nothing reads, the entry is dropped.
  EXPECT_TRUE(parse_bank_entries(voucher_xml(QString(), HEAD + line(QStringLiteral("Bank"), QStringLiteral("abc"))),
                                 QStringLiteral("Bank"))
                  .empty());
  // An empty bank ledger name matches only lines without a name.
  EXPECT_EQ(parse_bank_entries(voucher_xml(QString(), HEAD + line(QStringLiteral(" "), QStringLiteral("5")) +
                                                          line(QStringLiteral("Bank"), QStringLiteral("6"))),
                               QString())
                .size(),
            1u);
}

TEST(ParseBankEntries, SkipsCancelledOptionalAndUndatedVouchers) {
  const QString bank = line(QStringLiteral("Bank"), QStringLiteral("100"));
  // The near misses matter most: white space around Yes still cancels, an element that says No
  // does not, and the fourth case leaves HEAD out so that the voucher has no DATE.
  const std::pair<QString, size_t> cases[] = {
      {voucher_xml(QString(), HEAD + QStringLiteral("<ISCANCELLED>Yes</ISCANCELLED>") + bank), 0},
      {voucher_xml(QString(), HEAD + QStringLiteral("<ISOPTIONAL>\r\n Yes</ISOPTIONAL>") + bank), 0},
      {voucher_xml(QString(), HEAD + QStringLiteral("<ISCANCELLED>No</ISCANCELLED>") + bank), 1},
      {voucher_xml(QString(), QStringLiteral("<VOUCHERNUMBER>1</VOUCHERNUMBER>") + bank), 0},
      {QStringLiteral("<VOUCHER>") + HEAD + bank, 0},  // never closed
      {QString(), 0},
  };
  for (const auto& [xml, count] : cases) EXPECT_EQ(parse_bank_entries(xml, QStringLiteral("Bank")).size(), count) << xml.toStdString();
}

TEST(ParseBankEntries, TypeFromAttributeAndDecodedTexts) {
  // This date is written differently from the one in HEAD. Were it not understood, the voucher
  // would count as undated and give no entry.
  const QString xml = voucher_xml(
      QStringLiteral(" REMOTEID=\"x\" VCHTYPE=\"Receipt\""),
      QStringLiteral("<DATE>02-Apr-2024</DATE><VOUCHERTYPENAME></VOUCHERTYPENAME><NARRATION> A &amp; B </NARRATION>"
                     "<VOUCHERNUMBER>&#32;7&#32;</VOUCHERNUMBER>") +
          line(QStringLiteral("Bank"), QStringLiteral("-1,250.50")));
  const auto entries = parse_bank_entries(xml, QStringLiteral("bank"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->vch_type, QStringLiteral("Receipt"));
  EXPECT_EQ(entries[0]->narration, QStringLiteral("A & B"));
  // White space is trimmed before character references are decoded, so the spaces written as &#32;
  // survive while the plain ones around the narration go.
  EXPECT_EQ(entries[0]->vch_no, QStringLiteral(" 7 "));
  EXPECT_EQ(entries[0]->amount, dec(u"1250.50"));
  EXPECT_EQ(entries[0]->direction, QStringLiteral("in"));
}

TEST(ParseBankEntries, ControlCharactersNeverReachTheEntries) {
  // Control characters come both raw and as references, in the ledger name and in the amount. The
  // name matches Bank, and -10&#x1f;0 reads as -100, only if they are removed before the fields
  // are read.
  const QString xml = voucher_xml(QString(), HEAD + QStringLiteral("<NARRATION>x</NARRATION>") +
                                                 line(QStringLiteral("Ba&#4;nk\x01"), QStringLiteral("-10&#x1f;0")));
  const auto entries = parse_bank_entries(xml, QStringLiteral("Bank"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->amount, dec(u"100"));
  EXPECT_FALSE(entries[0]->raw_xml.contains(QStringLiteral("&#4;")));
  EXPECT_FALSE(entries[0]->raw_xml.contains(QChar(1)));
}

TEST(ParseBankEntries, ReadsTheFakesDayBookInEveryEncoding) {
  FakeTally tally;
  const TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  tally.update_scenario([](test_support::FakeScenario& s) {
    s.companies[0].vouchers[1].narration = QStringLiteral("April rent \u20b9 25,000 caf\u00e9");
  });
  const std::pair<test_support::ReplyEncoding, QString> encodings[] = {
      {test_support::ReplyEncoding::Utf8, QStringLiteral("April rent \u20b9 25,000 caf\u00e9")},
      {test_support::ReplyEncoding::Utf16LeBom, QStringLiteral("April rent \u20b9 25,000 caf\u00e9")},
      {test_support::ReplyEncoding::Utf16LeNoBom, QStringLiteral("April rent \u20b9 25,000 caf\u00e9")},
      {test_support::ReplyEncoding::Latin1, QStringLiteral("April rent ? 25,000 caf\u00e9")},
      {test_support::ReplyEncoding::AsciiExport, QStringLiteral("April rent ? 25,000 caf?")},
  };
  for (const auto& [encoding, narration] : encodings) {
    test_support::Misbehaviour how;
    how.encoding = encoding;
    // Control characters are mixed in under each encoding, so decoding and cleaning are tested
    // together.
    how.inject_controls = true;
    tally.misbehave(how);
    const QString reply = client.post(QStringLiteral("<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export"
                                                     "</TALLYREQUEST><TYPE>Data</TYPE><ID>Day Book</ID></HEADER></ENVELOPE>"));
    const auto entries = parse_bank_entries(reply, QStringLiteral("HDFC Bank"));
    ASSERT_EQ(entries.size(), 4u) << static_cast<int>(encoding);
    EXPECT_EQ(entries[0]->party, QStringLiteral("Customer A & Co"));
    EXPECT_EQ(entries[0]->instrument_no, QStringLiteral("100201"));
    EXPECT_EQ(entries[2]->direction, QStringLiteral("out"));
    // Entries are not numbered like vouchers: the narration set on vouchers[1] is found on entry
    // 2.
    EXPECT_EQ(entries[2]->narration, narration);
    EXPECT_EQ(entries[3]->amount, dec(u"118.00"));
    EXPECT_TRUE(entries[3]->raw_xml.endsWith(QStringLiteral("<!--zel:1:-1-->")));
  }
}

TEST(TallyText, TagAmountAndNorm) {
  // The name must match in full, so AMOUNTX is passed over, while attributes in the opening tag do
  // no harm.
  EXPECT_EQ(tag(u"<AMOUNTX>1</AMOUNTX><AMOUNT TYPE=\"x\"> 2 </AMOUNT>", QStringLiteral("AMOUNT")), QStringLiteral("2"));
  EXPECT_EQ(tag(u"<A>open", QStringLiteral("A")), QString());
  EXPECT_EQ(tag(u"<A>\n &lt;b&gt; \n</A>", QStringLiteral("A")), QStringLiteral("<b>"));
  // Grouping commas and a trailing Dr are dropped, but a text that is no single number gives 0 and
  // not its readable start: 1.2.3 does not become 1.2.
  const std::pair<const char16_t*, const char16_t*> amounts[] = {
      {u" -1,250.50 ", u"-1250.50"}, {u"750", u"750"}, {u"12.50 Dr", u"12.50"}, {u"abc", u"0"},
      {u"1.2.3", u"0"},             {u".", u"0"},      {u"-", u"0"},           {u"", u"0"},
  };
  for (const auto& [in, out] : amounts) EXPECT_EQ(amt(QString::fromUtf16(in)).to_string(), QString::fromUtf16(out)) << QString::fromUtf16(in).toStdString();
  // The no-break space counts as white space: together with the tab it shrinks to one plain space.
  EXPECT_EQ(norm(QStringLiteral("  Current\u00a0\tA/c \n")), QStringLiteral("current a/c"));
  // The range grows by 45 days at the start and 10 at the end: 1 April back to 15 February, 30
  // April on to 10 May.
  const auto [from, to] = window(QDate(2023, 4, 1), QDate(2023, 4, 30));
  EXPECT_EQ(from, QDate(2023, 2, 15));
  EXPECT_EQ(to, QDate(2023, 5, 10));
}

TEST(ParseBankEntries, HugeVouchersAreNotLost) {
  // Long texts inside one voucher must not exhaust the pattern engine, which
  // would end the scan silently.
  const QString big = QString(2 << 20, u'x');
  // The long text stands once outside the ledger lines and once inside one, so both the search for
  // vouchers and the search for lines have to get across it.
  const QString xml = voucher_xml(QString(), HEAD + QStringLiteral("<UDF>") + big + QStringLiteral("</UDF>") +
                                                 line(QStringLiteral("Bank"), QStringLiteral("5"), QStringLiteral("<X>") + big + QStringLiteral("</X>"))) +
                      voucher_xml(QString(), HEAD + line(QStringLiteral("Bank"), QStringLiteral("6")));
  const auto entries = parse_bank_entries(xml, QStringLiteral("Bank"));
  // The second, short voucher shows that the scan went on after the long one.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1]->amount, dec(u"6"));
}

// A reply handed over is let go of as it is read, from its end: the entries,
// their order and every field are those of a reply the caller keeps. A reply
// with no entry of the bank ledger is left whole, for the caller to say what
// it holds instead.
TEST(ParseBankEntries, AReplyHandedOverGivesTheSameEntriesAndIsLeftWholeWhenItHoldsNone) {
  QString reply;
  for (int i = 0; i < 4000; ++i) {
    // Payments with one or two allocations, and journals that never touch the bank.
    const QString allocations = alloc(QStringLiteral("-%1").arg(100 + i), QString::number(i)) +
                                (i % 3 ? QString() : alloc(QStringLiteral("-%1").arg(200 + i)));
    // Of 4000 vouchers, the 1000 with i divisible by 4 have no bank line. Among the other 3000,
    // those with i divisible by 3 have a second allocation, which is 1000 more: 4000 entries in
    // all.
    const QString bank = i % 4 ? line(QStringLiteral("Bank"), QStringLiteral("-%1").arg(100 + i), allocations)
                               : line(QStringLiteral("Sales"), QStringLiteral("%1").arg(i));
    // The 2000 spaces alone make 8,000,000 characters; the markup carries the reply past the
    // 8,388,608 asked for below.
    reply += QStringLiteral("<TALLYMESSAGE><VOUCHER>") + HEAD + QString(2000, u' ') +
             line(QStringLiteral("Rent %1").arg(i), QStringLiteral("%1").arg(100 + i)) + bank +
             QStringLiteral("</VOUCHER></TALLYMESSAGE>");
  }
  reply = QStringLiteral("<ENVELOPE>") + reply + QStringLiteral("</ENVELOPE>");
  ASSERT_GT(reply.size(), 8 << 20) << "long enough to be let go of in steps";
  const auto kept = parse_bank_entries(reply, QStringLiteral("Bank"));
  ASSERT_EQ(kept.size(), 4000u);

  QString handed = reply;
  // A copied QString shares its buffer until it is detached. With its own, `handed` is a reply
  // nobody else holds, and `reply` stays whole for the second half of the test.
  handed.detach();
  const auto taken = take_bank_entries(handed, QStringLiteral("Bank"));
  ASSERT_EQ(taken.size(), kept.size());
  // Compares the entries themselves, not the pointers, raw_xml with its marker included.
  for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(*taken[i], *kept[i]) << i;
  EXPECT_TRUE(handed.isEmpty());

  QString none = reply;
  none.detach();
  EXPECT_TRUE(take_bank_entries(none, QStringLiteral("Another Bank")).empty());
  EXPECT_EQ(none, reply);
}

// Read without their texts, the entries are those parse_bank_entries gives
// with raw_xml left empty, and each is given back its very text on demand,
// control characters cleaned out of the reply or not.
TEST(ReadBankEntries, TheSameEntriesWithoutTextsAndEachTextOnDemand) {
  FakeTally tally;
  TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  for (const bool controls : {false, true}) {
    SCOPED_TRACE(controls ? "with control characters" : "clean");
    test_support::Misbehaviour how;
    how.inject_controls = controls;
    tally.misbehave(how);
    QString reply = client.fetch_vouchers(QDate(2024, 4, 1), QDate(2024, 6, 30));
    const auto parsed = parse_bank_entries(reply, QStringLiteral("HDFC Bank"));
    // The places are looked up by the address of the entry, so they belong to the objects in
    // `read` and not to copies of them.
    VoucherPlaces places;
    const auto read = read_bank_entries(reply, QStringLiteral("HDFC Bank"), &places);
    ASSERT_EQ(read.size(), parsed.size());
    ASSERT_EQ(places.size(), qsizetype(read.size()));
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_TRUE(read[i]->raw_xml.isEmpty()) << i;
      // Works on a copy, because parsed[i] still needs its raw_xml for the last comparison.
      zel::models::BookEntry textless = *parsed[i];
      textless.raw_xml.clear();
      EXPECT_EQ(*read[i], textless) << i;
      // Takes the text out of `reply`, which therefore has to be kept for as long as texts may be
      // asked for.
      give_text(*read[i], reply, places.value(read[i].get()));
      EXPECT_EQ(*read[i], *parsed[i]) << i;
    }
  }
}

/*
 * Drives TallyClient against a fake Tally that can send a canned reply or misbehave in a set way,
 * then checks both what the client returns and what it sent. Tests that need a server make their
 * own fake, so the requests they count are theirs alone. The cases go from construction and raw
 * posts to lists, import replies and names that XML cannot carry.
 */
#include <gtest/gtest.h>

#include "tests/support/fake_tally.h"
#include "tests/support/strict_xml.h"
#include "zel/tally/client.h"
#include "zel/tally/endpoint.h"

using namespace zel::tally;
using test_support::FakeReply;
using test_support::FakeTally;
using test_support::Misbehaviour;
using test_support::ReplyEncoding;

namespace {

FakeReply xml(const QByteArray& body) { return FakeReply{200, "OK", "text/xml", {}, body}; }

// Writes each 16-bit code unit as two bytes, so a character outside the basic plane goes out as
// its surrogate pair. The rupee sign, 0x20B9, becomes B9 20 in little-endian and 20 B9 in
// big-endian order.
QByteArray utf16(const QString& text, bool bom, bool big_endian = false) {
  QByteArray out = !bom ? QByteArray() : big_endian ? QByteArray("\xfe\xff", 2) : QByteArray("\xff\xfe", 2);
  for (QChar c : text) {
    const char low = static_cast<char>(c.unicode() & 0xff), high = static_cast<char>(c.unicode() >> 8);
    out.append(big_endian ? high : low);
    out.append(big_endian ? low : high);
  }
  return out;
}

QByteArray utf16le(const QString& text, bool bom) { return utf16(text, bom); }

}  // namespace

TEST(TallyClient, ConstructionChecksTheAddressAndSendsNothing) {
  FakeTally tally;
  const TallyClient slash(tally.url() + QStringLiteral("//"), QStringLiteral("Acme"), 7);
  EXPECT_EQ(slash.url(), tally.url());
  EXPECT_EQ(slash.company(), QStringLiteral("Acme"));
  EXPECT_EQ(slash.timeout(), 7);
  EXPECT_TRUE(tally.requests().empty());

  // The port comes from the environment when no address or an empty one is given. The variable
  // lasts for the whole process, so it is removed below before other tests can see it; a failed
  // EXPECT does not return early and cannot skip that.
  qputenv("KORVANE_TALLY_PORT", QByteArray::number(tally.port()));
  EXPECT_EQ(TallyClient(QString()).url(), QStringLiteral("http://localhost:%1").arg(tally.port()));
  EXPECT_EQ(TallyClient().url(), QStringLiteral("http://localhost:%1").arg(tally.port()));
  EXPECT_EQ(TallyClient().timeout(), 120);
  qunsetenv("KORVANE_TALLY_PORT");

  try {
    TallyClient remote(QStringLiteral("http://tallypc:9000"));
    FAIL() << "a client for another computer was made";
  } catch (const TallyError& e) {
    EXPECT_EQ(e.reason(), QStringLiteral("remote"));
  }
}

TEST(TallyClient, PostDecodesEveryReplyEncodingAndCleansIt) {
  FakeTally tally;
  const TallyClient client(tally.url());
  // In UTF-16 the accented letter and the rupee sign give bytes above 0x7F that are not valid
  // UTF-8 where they stand, which sets this text apart from the ASCII one below.
  const QString text = QStringLiteral("<ENVELOPE>Caf\u00e9 \u20b9 100</ENVELOPE>");
  const QString ascii = QStringLiteral("<ENVELOPE>Cafe 100</ENVELOPE>");
  const QString hindi = QStringLiteral("<ENVELOPE>\u090F\u091A\u0921\u0940\u090F\u092B\u0938\u0940</ENVELOPE>");
  struct Case {
    const char* name;
    QByteArray body;
    QString expected;
  };
  // The two Latin-1 bodies are 31 and 30 bytes long; only the even one could be cut into 16-bit
  // units, so an even length alone must not decide. Bodies with NUL bytes state their length,
  // since a C string would end at the first one. The literal before E is split because E would
  // otherwise be read as a further digit of the hex escape.
  const Case cases[] = {
      {"UTF-8", text.toUtf8(), text},
      {"UTF-16 with BOM", utf16le(text, true), text},
      {"UTF-16 without BOM", utf16le(text, false), text},
      // ASCII-only UTF-16 without a mark is valid UTF-8; cleaning drops the NULs.
      {"ASCII UTF-16 without BOM", utf16le(ascii, false), ascii},
      // Every byte of these code units is below 0x80: as bytes it is valid UTF-8 too.
      {"Devanagari UTF-16 without BOM", utf16le(hindi, false), hindi},
      {"Latin-1", QByteArray("<ENVELOPE>Caf\xe9 ? 100</ENVELOPE>"), QStringLiteral("<ENVELOPE>Caf\u00e9 ? 100</ENVELOPE>")},
      {"Latin-1 of an even length", QByteArray("<ENVELOPE>Caf\xe9 ? 10</ENVELOPE>"),
       QStringLiteral("<ENVELOPE>Caf\u00e9 ? 10</ENVELOPE>")},
      {"UTF-16 big-endian with BOM", utf16(text, true, true), text},
      {"UTF-16 big-endian without BOM", utf16(text, false, true), text},
      {"odd UTF-16", QByteArray("\xff\xfe<\0E\0\xe9", 7), QString::fromLatin1(QByteArray("\xff\xfe<\0E\0\xe9", 7)).remove(QChar(0))},
      // Not UTF-16 after all: the bytes as they came, read as Latin-1.
      {"UTF-16 with a surrogate alone", QByteArray("\xff\xfe<\0\x00\xd8" "E\0", 8),
       QString::fromLatin1(QByteArray("\xff\xfe<\0\x00\xd8" "E\0", 8)).remove(QChar(0))},
      {"control characters", QByteArray("<A>x&#4;y\x01z\tw&#x1F;</A>"), QStringLiteral("<A>xyz\tw</A>")},
      {"empty", QByteArray(), QString()},
  };
  for (const auto& c : cases) {
    tally.answer_with(xml(c.body));
    EXPECT_EQ(client.post(QStringLiteral("<ENVELOPE/>")), c.expected) << c.name;
  }
  tally.answer_with(std::nullopt);
  EXPECT_EQ(tally.requests().back().body, QByteArray("<ENVELOPE/>"));
}

TEST(TallyClient, PostPassesTransportFailuresOnWithoutRetry) {
  FakeTally tally;
  const TallyClient client(tally.url(), std::nullopt, 1);
  Misbehaviour broken;
  broken.status = 500;
  tally.misbehave(broken);
  try {
    client.post(QStringLiteral("<ENVELOPE/>"));
    FAIL();
  } catch (const TallyError& e) {
    EXPECT_EQ(e.reason(), QStringLiteral("http_500"));
    // The reason carries the status for the caller, while the message is the general one for not
    // being connected.
    EXPECT_EQ(e.message(), QString::fromUtf8(zel::endpoint::NOT_CONNECTED));
  }
  EXPECT_EQ(tally.requests().size(), 1u);
}

TEST(TallyClient, StaticBlockNamesCompanyAndDatesOnlyWhenGiven) {
  const QString head = QStringLiteral("<STATICVARIABLES><SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>");
  const TallyClient none(QStringLiteral("http://localhost:9000"));
  // An empty company name counts as none, so this client's block is the same as that of the one
  // without a company.
  const TallyClient empty(QStringLiteral("http://localhost:9000"), QString());
  const TallyClient ab(QStringLiteral("http://localhost:9000"), QStringLiteral("A & B"));
  EXPECT_EQ(none.static_block(), head + QStringLiteral("</STATICVARIABLES>"));
  EXPECT_EQ(empty.static_block(), head + QStringLiteral("</STATICVARIABLES>"));
  // An end date may stand without a start date; the company is escaped, and the month is an
  // English short name.
  EXPECT_EQ(ab.static_block(std::nullopt, QDate(2024, 4, 5)),
            head + QStringLiteral("<SVCURRENTCOMPANY>A &amp; B</SVCURRENTCOMPANY><SVTODATE TYPE=\"Date\">05-Apr-2024</SVTODATE>"
                                  "</STATICVARIABLES>"));
  EXPECT_EQ(none.static_block(QDate(2024, 4, 1), QDate(2024, 12, 31)),
            head + QStringLiteral("<SVFROMDATE TYPE=\"Date\">01-Apr-2024</SVFROMDATE><SVTODATE TYPE=\"Date\">31-Dec-2024"
                                  "</SVTODATE></STATICVARIABLES>"));
  // The third argument switches the dates from 01-Apr-2024 to 20240401, and the last text goes in
  // as markup, unescaped, just before the end tag.
  EXPECT_EQ(ab.static_raw(QDate(2024, 4, 1), QDate(2024, 4, 30), true, QStringLiteral("<EXPLODEFLAG>Yes</EXPLODEFLAG>")),
            head + QStringLiteral("<SVCURRENTCOMPANY>A &amp; B</SVCURRENTCOMPANY><SVFROMDATE TYPE=\"Date\">20240401</SVFROMDATE>"
                                  "<SVTODATE TYPE=\"Date\">20240430</SVTODATE><EXPLODEFLAG>Yes</EXPLODEFLAG></STATICVARIABLES>"));
  EXPECT_EQ(none.static_raw(QDate(2024, 4, 1), QDate(2024, 4, 30)),
            head + QStringLiteral("<SVFROMDATE TYPE=\"Date\">01-Apr-2024</SVFROMDATE><SVTODATE TYPE=\"Date\">30-Apr-2024"
                                  "</SVTODATE></STATICVARIABLES>"));
}

TEST(TallyClient, ListsCompaniesFromTheFakeInEveryEncoding) {
  FakeTally tally;
  const TallyClient client(tally.url(), QStringLiteral("Beta & Sons"));
  const QStringList expected = {QStringLiteral("Acme Traders"), QStringLiteral("Beta & Sons")};
  for (auto encoding : {ReplyEncoding::Utf8, ReplyEncoding::Utf16LeBom, ReplyEncoding::Utf16LeNoBom,
                        ReplyEncoding::Latin1, ReplyEncoding::AsciiExport}) {
    Misbehaviour how;
    how.encoding = encoding;
    how.inject_controls = true;
    tally.misbehave(how);
    EXPECT_EQ(client.list_companies(), expected) << static_cast<int>(encoding);
  }
  // The company list never names a company.
  EXPECT_EQ(tally.requests().back().text(), QString::fromUtf8(zel::endpoint::PROBE));
}

TEST(TallyClient, CompanyListFallsBackToNameElements) {
  FakeTally tally;
  const TallyClient client(tally.url());
  // With COMPANY elements present their NAME attributes are used, and the nested NAME element
  // holding x is not listed.
  tally.answer_with(xml("<ENVELOPE><COMPANY NAME=\"Alpha &amp; Co\"/><COMPANY NAME=\"Beta\"><NAME>x</NAME></COMPANY></ENVELOPE>"));
  EXPECT_EQ(client.list_companies(), (QStringList{QStringLiteral("Alpha & Co"), QStringLiteral("Beta")}));
  // Without a COMPANY element the NAME elements serve, with or without attributes, and numeric
  // character references in them are decoded.
  tally.answer_with(xml("<ENVELOPE><NAME TYPE=\"String\">One &#38; Two</NAME><NAME>Three</NAME></ENVELOPE>"));
  EXPECT_EQ(client.list_companies(), (QStringList{QStringLiteral("One & Two"), QStringLiteral("Three")}));
  tally.answer_with(xml("<RESPONSE>Unknown Request</RESPONSE>"));
  EXPECT_TRUE(client.list_companies().isEmpty());
}

TEST(TallyClient, ListsLedgersWithTheirParents) {
  FakeTally tally;
  Misbehaviour how;
  how.encoding = ReplyEncoding::Utf16LeBom;
  how.inject_controls = true;
  tally.misbehave(how);
  const TallyClient client(tally.url(), QStringLiteral("Acme Traders"));
  const NameMap ledgers = client.list_ledgers();
  EXPECT_EQ(ledgers.size(), 8);
  EXPECT_EQ(ledgers.value(QStringLiteral("Customer A & Co")), QStringLiteral("Sundry Debtors"));
  EXPECT_EQ(ledgers.value(QStringLiteral("ICICI Current")), QStringLiteral("Current Accounts"));
  // Customer A & Co would come first by the alphabet, so this pins that the map does not sort its
  // names.
  EXPECT_EQ(ledgers.begin()->first, QStringLiteral("HDFC Bank"));
  const QString request = tally.requests().back().text();
  EXPECT_TRUE(request.contains(QStringLiteral("<SVCURRENTCOMPANY>Acme Traders</SVCURRENTCOMPANY>")));
  EXPECT_TRUE(request.startsWith(QStringLiteral("<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST>"
                                                "<TYPE>Collection</TYPE><ID>ZELLedgers</ID>")));

  // A comes twice: it stays one entry and the later parent replaces the empty one. B has no PARENT
  // element at all and is still listed, with an empty parent.
  tally.answer_with(xml("<LEDGER NAME=\"A\"><PARENT></PARENT></LEDGER><LEDGER NAME=\"B\" X=\"1\"></LEDGER>"
                        "<LEDGER NAME=\"A\">\n<PARENT TYPE=\"String\">Later</PARENT>\n</LEDGER>"));
  const NameMap edge = client.list_ledgers();
  EXPECT_EQ(edge.size(), 2);
  EXPECT_EQ(edge.value(QStringLiteral("A")), QStringLiteral("Later"));
  EXPECT_EQ(edge.value(QStringLiteral("B")), QString());
}

TEST(TallyClient, UnknownCompanyGivesEmptyListsNotFailures) {
  FakeTally tally;
  const TallyClient client(tally.url(), QStringLiteral("No Such Co"));
  EXPECT_TRUE(client.list_ledgers().empty());
}

TEST(TallyClient, PingTellsWhetherTallyAnswers) {
  FakeTally tally;
  const TallyClient client(tally.url(), std::nullopt, 2);
  EXPECT_TRUE(client.ping());
  // From here nothing answers at the address; ping has to report that as false and let no
  // exception out.
  tally.stop_listening();
  EXPECT_FALSE(client.ping());
}

TEST(TallyClient, ImportReplyIsRead) {
  FakeTally tally;
  const TallyClient client(tally.url());
  tally.answer_with(xml("<RESPONSE><CREATED>2</CREATED><ERRORS>0</ERRORS><LINEERROR>Bad &amp; worse</LINEERROR></RESPONSE>"));
  const ImportResult r = client.import_xml(QStringLiteral("<ENVELOPE/>"));
  EXPECT_EQ(r.created, 2);
  // The reply's own count is 0, yet its one LINEERROR makes errors 1, so a caller that looks at
  // the count alone still learns of it.
  EXPECT_EQ(r.errors, 1);
  EXPECT_EQ(r.messages, QStringList{QStringLiteral("Bad & worse")});
}

// A name typed in the settings or read from a file may carry what XML cannot
// hold: the request leaves it out, and Tally finds the company and the ledger
// by the rest of the name.
TEST(TallyClient, RequestsHoldOnlyWhatXmlCanWhateverTheNamesCarry) {
  FakeTally tally;
  // U+FFFE, U+FFFF and control character 4 are outside the characters XML 1.0 allows, even as
  // references, so escaping could not carry them.
  TallyClient client(tally.url(), QStringLiteral("Acme\uFFFE Traders\x04"), 5);
  EXPECT_EQ(client.ledger_closing_balance(QStringLiteral("HDFC\uFFFF Bank"), QDate(2024, 4, 30)),
            zel::Decimal::from_text(u"125000.00"));
  EXPECT_EQ(client.party_bills(QStringLiteral("Customer A & Co"), QDate(2024, 4, 7)).size(), 2u);
  // The blank after VOUCHER limits the count to start tags with attributes, so end tags and longer
  // tag names are not counted.
  EXPECT_EQ(client.fetch_vouchers(QDate(2024, 4, 1), QDate(2024, 4, 30)).count(QStringLiteral("<VOUCHER ")), 3);
  // One request for each of the three calls; the check also keeps the loop below from passing on
  // an empty log.
  ASSERT_EQ(tally.requests().size(), 3u);
  for (const auto& request : tally.requests()) {
    // The sent body is read back as XML, so a character left in by mistake shows up as an error,
    // and the company must be the name with nothing put in the gaps.
    const auto read = test_support::read_strictly(request.body, QStringLiteral("SVCURRENTCOMPANY"));
    EXPECT_EQ(read.error, QString()) << request.text().toStdString();
    EXPECT_EQ(read.texts, QStringList{QStringLiteral("Acme Traders")});
  }
}

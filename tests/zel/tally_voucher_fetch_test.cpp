// The Day Book request styles, the fetch that falls back over them and the
// diagnosis that tries them all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "tests/support/fake_tally.h"
#include "zel/errors.h"
#include "zel/tally/client.h"
#include "zel/tally/endpoint.h"

using namespace zel::tally;
using test_support::FakeScenario;
using test_support::FakeTally;
using test_support::StyleAnswer;

namespace {

// The period used by most of the tests: the four vouchers the fake answers with by default fall
// inside it.
const QDate APR_1(2024, 4, 1);
const QDate JUN_30(2024, 6, 30);

// The style names of the requests the fake received, in order.
QStringList styles_sent(const FakeTally& tally, const TallyClient& client, const QDate& frm, const QDate& to) {
  // Each request is recognised by building the text of every style again and comparing it whole.
  // The client must therefore have the same company, and the dates must be the same, as in the
  // fetch under test. A request that matches no style adds no name, so a check on the size of the
  // result also checks the request texts.
  QStringList names;
  for (const auto& r : tally.requests())
    for (const auto& m : TallyClient::METHODS)
      if (r.text() == m.build(client, frm, to)) names << m.name;
  return names;
}

QStringList files_in(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// The messages of the connector's logger written while it lives, with the
// switch a user would set to see them.
class TallyLog {
 public:
  // Qt takes the message handler as a plain function pointer, so the lambda cannot capture this
  // object. The lines go to a shared static list instead, which is cleared here so that an earlier
  // log leaves nothing behind.
  TallyLog() {
    lines().clear();
    QLoggingCategory::setFilterRules(QStringLiteral("zel.tally.info=true"));
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& msg) {
      // Messages of other categories or levels are dropped while the object lives, since nothing
      // is passed on to the previous handler.
      if (type == QtInfoMsg && QByteArray(context.category) == "zel.tally") lines() << msg;
    });
  }
  ~TallyLog() {
    // The previous handler comes back, but the filter rules are only cleared: rules set by code
    // before this object was made are not restored.
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
  }
  static QStringList& lines() {
    static QStringList all;
    return all;
  }

 private:
  QtMessageHandler previous_;
};

}  // namespace

TEST(DayBookStyles, RequestTexts) {
  // The ampersand in the company name shows that it is escaped on its way into the request.
  const TallyClient client(QStringLiteral("http://localhost:9000"), QStringLiteral("A & B"));
  // The part all styles share. It stops short of the closing STATICVARIABLES tag because
  // daybook_prime puts its EXPLODEFLAG inside that element.
  const QString block = QStringLiteral(
      "<STATICVARIABLES><SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT><SVCURRENTCOMPANY>A &amp; B</SVCURRENTCOMPANY>"
      "<SVFROMDATE TYPE=\"Date\">01-Apr-2024</SVFROMDATE><SVTODATE TYPE=\"Date\">30-Jun-2024</SVTODATE>");
  EXPECT_EQ(client.req_daybook_prime(APR_1, JUN_30),
            QStringLiteral("<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Data</TYPE>"
                           "<ID>Day Book</ID></HEADER><BODY><DESC>") +
                block + QStringLiteral("<EXPLODEFLAG>Yes</EXPLODEFLAG></STATICVARIABLES></DESC></BODY></ENVELOPE>"));
  EXPECT_EQ(client.req_daybook_legacy(APR_1, JUN_30),
            QStringLiteral("<ENVELOPE><HEADER><TALLYREQUEST>Export Data</TALLYREQUEST></HEADER><BODY><EXPORTDATA>"
                           "<REQUESTDESC><REPORTNAME>Day Book</REPORTNAME>") +
                block + QStringLiteral("</STATICVARIABLES></REQUESTDESC></EXPORTDATA></BODY></ENVELOPE>"));
  const QString collection_head = QStringLiteral(
      "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Collection</TYPE>"
      "<ID>ZELVouchers</ID></HEADER><BODY><DESC>");
  const QString collection = QStringLiteral(
      "</STATICVARIABLES><TDL><TDLMESSAGE><COLLECTION NAME=\"ZELVouchers\" ISMODIFY=\"No\"><TYPE>Voucher</TYPE>");
  // Begins in the middle of the FETCH element, because the two collection styles open it
  // differently: one fetches "*" there, the other asks for it in a NATIVEMETHOD element.
  const QString lists = QStringLiteral(
      "AllLedgerEntries.*, AllLedgerEntries.BankAllocations.*, LedgerEntries.*, LedgerEntries.BankAllocations.*</FETCH>"
      "</COLLECTION></TDLMESSAGE></TDL></DESC></BODY></ENVELOPE>");
  EXPECT_EQ(client.req_collection(APR_1, JUN_30),
            collection_head + block + collection + QStringLiteral("<FETCH>*, ") + lists);
  EXPECT_EQ(client.req_collection(APR_1, JUN_30, false, true),
            collection_head + block + collection + QStringLiteral("<NATIVEMETHOD>*</NATIVEMETHOD><FETCH>") + lists);

  // The eight-digit variants differ only in their dates.
  const auto iso = [](QString text) {
    // The text is taken by value, so replacing the dates here leaves the caller's entry in the
    // list as it was.
    return text.replace(QStringLiteral("01-Apr-2024"), QStringLiteral("20240401"))
        .replace(QStringLiteral("30-Jun-2024"), QStringLiteral("20240630"));
  };
  QStringList names;
  QStringList texts;
  for (const auto& m : TallyClient::METHODS) {
    names << m.name;
    texts << m.build(client, APR_1, JUN_30);
  }
  // The order is part of what is checked: a fetch falls back through the table from top to bottom,
  // and a diagnosis writes its lines in the same order.
  EXPECT_EQ(names, QStringList({"daybook_prime", "daybook_legacy", "collection_fetch", "collection_native",
                                "daybook_prime_isodate", "collection_fetch_isodate"}));
  EXPECT_EQ(texts[1], client.req_daybook_legacy(APR_1, JUN_30));
  EXPECT_EQ(texts[4], iso(texts[0]));
  EXPECT_EQ(texts[5], iso(texts[2]));

  // No company: no company element at all; a reversed period goes unchanged.
  const TallyClient none(QStringLiteral("http://localhost:9000"));
  // The dates are passed the wrong way round here. SVFROMDATE must still come first and still
  // carry 30 June, so the builders neither swap nor reject them.
  for (const auto& m : TallyClient::METHODS) {
    const QString text = m.build(none, JUN_30, APR_1);
    EXPECT_FALSE(text.contains(QStringLiteral("SVCURRENTCOMPANY")));
    EXPECT_LT(text.indexOf(QStringLiteral("SVFROMDATE")), text.indexOf(QStringLiteral("SVTODATE")));
    EXPECT_TRUE(text.contains(QStringLiteral(">30-Jun-2024</SVFROMDATE>")) ||
                text.contains(QStringLiteral(">20240630</SVFROMDATE>")));
  }
}

// One client is followed through changes in the fake, because the remembered style lives in the
// client and decides which request goes out first the next time.
TEST(FetchVouchers, FirstUsableStyleIsRememberedAndAskedFirst) {
  FakeTally tally;
  QTemporaryDir dir;
  TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  EXPECT_EQ(client.method(), QString());
  const QString reply = client.fetch_vouchers(APR_1, JUN_30, dir.path());
  // The blank after the tag name keeps the count to VOUCHER elements with attributes, so that a
  // longer element name starting the same way is not counted.
  EXPECT_EQ(reply.count(QStringLiteral("<VOUCHER ")), 4);
  EXPECT_EQ(client.method(), QStringLiteral("daybook_prime"));
  // One file only: the first style was usable, so no other was asked, and a file is written just
  // for a style that was asked.
  EXPECT_EQ(files_in(dir.path()), QStringList{"tally_raw_daybook_prime.xml"});
  QFile saved(QDir(dir.path()).filePath(QStringLiteral("tally_raw_daybook_prime.xml")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(saved.readAll()), reply);

  // The first two styles stop giving ledger lines: the third is found and remembered.
  tally.update_scenario([](FakeScenario& s) {
    // The assignment replaces the whole map. Styles not listed in it give usable replies, which is
    // why collection_fetch can succeed below.
    s.styles = {{QStringLiteral("daybook_prime"), StyleAnswer::HeadsOnly},
                {QStringLiteral("daybook_legacy"), StyleAnswer::Empty}};
  });
  tally.clear_requests();
  // Four vouchers come back although daybook_prime is the remembered style: its vouchers have no
  // ledger lines now, so the fetch goes on down the table. Without a folder the replies are not
  // saved.
  EXPECT_EQ(client.fetch_vouchers(APR_1, JUN_30).count(QStringLiteral("<VOUCHER ")), 4);
  EXPECT_EQ(styles_sent(tally, client, APR_1, JUN_30),
            QStringList({"daybook_prime", "daybook_legacy", "collection_fetch"}));
  EXPECT_EQ(client.method(), QStringLiteral("collection_fetch"));

  // Still working: one request in that style.
  tally.clear_requests();
  // This call uses the remembered style too, so it costs a single request as long as that style
  // works.
  client.daybook_xml(APR_1, JUN_30);
  EXPECT_EQ(styles_sent(tally, client, APR_1, JUN_30), QStringList{"collection_fetch"});

  // The remembered style stops working, the first in the table works again.
  tally.update_scenario([](FakeScenario& s) { s.styles = {{QStringLiteral("collection_fetch"), StyleAnswer::Empty}}; });
  // The fake keeps adding to its list of requests. Without this the names from the steps before
  // would show up in the next comparison.
  tally.clear_requests();
  EXPECT_TRUE(client.fetch_vouchers(APR_1, JUN_30).contains(QStringLiteral("ALLLEDGERENTRIES.LIST")));
  // The remembered style goes first, and after it the search starts again at the top of the table,
  // not at the entry that follows collection_fetch.
  EXPECT_EQ(styles_sent(tally, client, APR_1, JUN_30), QStringList({"collection_fetch", "daybook_prime"}));
  EXPECT_EQ(client.method(), QStringLiteral("daybook_prime"));
}

TEST(FetchVouchers, NoUsableStyleGivesTheFirstReply) {
  FakeTally tally;
  QTemporaryDir dir;
  TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  const QDate jan(2023, 1, 1);  // no voucher in this period
  const QString reply = client.fetch_vouchers(jan, jan.addDays(30), dir.path());
  EXPECT_EQ(reply.count(QStringLiteral("<VOUCHER ")), 0);
  // The replies of all six styles lack vouchers, so this element is what shows that the one
  // returned came from a Day Book report style, not from a collection.
  EXPECT_TRUE(reply.contains(QStringLiteral("<REPORTNAME>Vouchers</REPORTNAME>")));  // the Day Book report form
  EXPECT_EQ(files_in(dir.path()).size(), 6);
  // A period without vouchers proves nothing about a style, so none is remembered and the next
  // fetch searches the table afresh.
  EXPECT_EQ(client.method(), QString());
  EXPECT_EQ(styles_sent(tally, client, jan, jan.addDays(30)).size(), 6);

  // Vouchers without ledger names are not usable either.
  tally.update_scenario([](FakeScenario& s) {
    for (const auto& m : TallyClient::METHODS) s.styles[m.name] = StyleAnswer::HeadsOnly;
  });
  // The caller still gets the first reply with its four vouchers, but a style is remembered only
  // when its vouchers name ledgers.
  EXPECT_EQ(client.fetch_vouchers(APR_1, JUN_30).count(QStringLiteral("<VOUCHER ")), 4);
  EXPECT_EQ(client.method(), QString());
}

TEST(FetchVouchers, FailuresEndTheFetch) {
  FakeTally tally;
  QTemporaryDir dir;
  TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  // The first two styles answer without being usable and the third fails. The styles after it are
  // not listed and would have been usable, so an exception shows that the fetch did not go on to
  // them.
  tally.update_scenario([](FakeScenario& s) {
    s.styles = {{QStringLiteral("daybook_prime"), StyleAnswer::Empty},
                {QStringLiteral("daybook_legacy"), StyleAnswer::HeadsOnly},
                {QStringLiteral("collection_fetch"), StyleAnswer::Failing}};
  });
  EXPECT_THROW(client.fetch_vouchers(APR_1, JUN_30, dir.path()), TallyError);
  // The replies received before the failure stay on disk. The names are sorted, so legacy comes
  // before prime although it was asked second.
  EXPECT_EQ(files_in(dir.path()), QStringList({"tally_raw_daybook_legacy.xml", "tally_raw_daybook_prime.xml"}));
  EXPECT_EQ(client.method(), QString());

  // A folder that cannot take the file: the file-system error, nothing remembered.
  tally.update_scenario([](FakeScenario& s) { s.styles.clear(); });
  // An ordinary file stands where a folder would be needed, so the path below it cannot be
  // created.
  QFile plain(QDir(dir.path()).filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_THROW(client.fetch_vouchers(APR_1, JUN_30, plain.fileName() + QStringLiteral("/sub")), zel::OSError);
  // The reply itself was usable here, but a fetch that could not save it must not leave its style
  // remembered.
  EXPECT_EQ(client.method(), QString());

  // Tally closed: the first request fails, no file, nothing remembered.
  QTemporaryDir empty;
  tally.stop_listening();
  EXPECT_THROW(client.fetch_vouchers(APR_1, JUN_30, empty.path()), TallyError);
  EXPECT_TRUE(files_in(empty.path()).isEmpty());
}

TEST(Diagnose, OneLinePerStyleAndEveryReplySaved) {
  FakeTally tally;
  QTemporaryDir dir;
  TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  // Makes daybook_prime the remembered style, so that the last check on this client's method can
  // show that a diagnosis leaves it alone.
  client.fetch_vouchers(APR_1, JUN_30);
  tally.update_scenario([](FakeScenario& s) {
    s.styles = {{QStringLiteral("daybook_legacy"), StyleAnswer::Empty},
                {QStringLiteral("collection_fetch"), StyleAnswer::HeadsOnly},
                {QStringLiteral("collection_native"), StyleAnswer::Failing}};
  });
  const QStringList lines = client.diagnose(APR_1, JUN_30, dir.path());
  ASSERT_EQ(lines.size(), 6);
  // The byte count is matched by its form only, digits in groups of three with commas. Its value
  // is compared with the saved file further down.
  const QRegularExpression usable(
      QStringLiteral("^daybook_prime: \\d{1,3}(,\\d{3})* bytes, 4 vouchers, ledgers: HDFC Bank, Customer A & Co, "
                     "Rent, Bank Charges, Sales, ICICI Current$"));
  EXPECT_TRUE(usable.match(lines[0]).hasMatch()) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" bytes, 0 vouchers, ledgers: -"))) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" bytes, 4 vouchers, ledgers: -"))) << lines[2].toStdString();
  // Unlike a fetch, a diagnosis writes a failure into the line of its style and goes on to the
  // next one.
  EXPECT_EQ(lines[3], QStringLiteral("collection_native: ERROR ") +
                          QStringLiteral("Unable to connect to TallyPrime on this computer. Please open TallyPrime and "
                                         "verify that its integration service is enabled."));
  // Five files for six styles: collection_native failed, so there was no reply of it to save.
  EXPECT_EQ(files_in(dir.path()).size(), 5);
  QFile saved(QDir(dir.path()).filePath(QStringLiteral("tally_raw_daybook_prime.xml")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The count in the line must equal the size of the file on disk, so the reply is saved with
  // nothing added or lost.
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("daybook_prime: ") +
                                  zel::Decimal(static_cast<long long>(saved.size())).fixed(0, true) + u' '));
  EXPECT_EQ(client.method(), QStringLiteral("daybook_prime"));

  QTemporaryDir empty;
  tally.stop_listening();
  // With Tally closed a diagnosis still does not throw; its lines carry the connection error
  // instead.
  for (const QString& line : client.diagnose(APR_1, JUN_30, empty.path()))
    EXPECT_TRUE(line.contains(QStringLiteral(": ERROR Unable to connect to TallyPrime"))) << line.toStdString();
  EXPECT_TRUE(files_in(empty.path()).isEmpty());
}

TEST(Diagnose, ReplyLineCountsUtf8BytesAndShowsSixMostUsedLedgers) {
  FakeTally tally;
  QTemporaryDir dir;
  TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  const auto entry = [](const QString& name) {
    return QStringLiteral("<ALLLEDGERENTRIES.LIST><LEDGERNAME>") + name + QStringLiteral("</LEDGERNAME></ALLLEDGERENTRIES.LIST>");
  };
  // Thirteen names: M used three times, L twice, the rest once in the order met.
  QString voucher = QStringLiteral("<VOUCHER VCHTYPE=\"Receipt\">");
  // M and L lead by use. The other eleven names tie at one use each, so they keep the order met
  // and A to D fill the remaining four of six places.
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "L", "M", "M", "M"})
    voucher += entry(QString::fromLatin1(name));
  voucher += QStringLiteral("</VOUCHER>");
  // Each rupee sign is three bytes in UTF-8; blanks fill the reply to 1,234,567 bytes.
  QByteArray body = (QStringLiteral("<ENVELOPE><NARRATION>₹₹₹</NARRATION>") + voucher).toUtf8();
  const QByteArray tail = "</ENVELOPE>";
  // The blanks go before the closing tag, so the envelope stays complete. The three rupee signs
  // take nine bytes but are three characters, so a count of characters would give 1,234,561
  // instead of 1,234,567.
  body += QByteArray(1234567 - body.size() - tail.size(), ' ') + tail;
  // The fake now gives this same body whatever style is asked, so the six lines below may differ
  // only in the style's name.
  tally.answer_with(test_support::FakeReply{200, "OK", "text/xml; charset=utf-8", {}, body});

  const QStringList lines = client.diagnose(APR_1, JUN_30, dir.path());
  ASSERT_EQ(lines.size(), 6);
  for (qsizetype i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], TallyClient::METHODS[i].name +
                            QStringLiteral(": 1,234,567 bytes, 1 vouchers, ledgers: M, L, A, B, C, D"));
  EXPECT_EQ(files_in(dir.path()).size(), 6);
}

TEST(FetchVouchers, OneLogLinePerReplyJudged) {
  FakeTally tally;
  TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  tally.update_scenario([](FakeScenario& s) { s.styles = {{QStringLiteral("daybook_prime"), StyleAnswer::Empty}}; });
  // Made after the client is set up and just before the fetch. Being declared last it is also
  // destroyed first, which puts the message handler back while the fake still exists.
  const TallyLog log;
  client.fetch_vouchers(APR_1, JUN_30);
  // The unusable reply is logged as well as the one accepted, and the fetch stops there, so there
  // are two lines. A log line names three ledgers here, fewer than the six a diagnosis line can
  // show.
  EXPECT_EQ(TallyLog::lines(),
            QStringList({"read method daybook_prime: 0 vouchers, ledgers []",
                         "read method daybook_legacy: 4 vouchers, ledgers ['HDFC Bank', 'Customer A & Co', 'Rent']"}));
}

// A reply that holds no voucher list is an error, never "no vouchers": the
// duplicate checks would otherwise find nothing to hold back.
TEST(FetchVouchersFaults, EmptyNonEnvelopeAndErrorRepliesAreErrorsNamingWhatTallyAnswered) {
  // A case sets its fault on a fake of its own. The reason is the code a caller can test, while
  // told is a piece of the text shown to the user.
  struct Case {
    const char* name;
    std::function<void(FakeTally&)> fault;
    QString reason;
    QString told;  // part of the message
  };
  // The body is captured by value because the returned function runs later, when the argument of
  // this call is gone.
  const auto fixed = [](const QByteArray& body) {
    return [body](FakeTally& t) { t.answer_with(test_support::FakeReply{200, "OK", "text/xml", {}, body}); };
  };
  // Three reasons are told apart: nothing but blanks, an envelope in which Tally reports an error,
  // and something that is no envelope. Tally's own words are quoted with their references
  // resolved, so "open &amp; active" reads "open & active". Where an error envelope has no
  // message, its status is quoted instead.
  const std::vector<Case> cases = {
      {"empty body", [](FakeTally& t) { t.update_scenario([](FakeScenario& s) { s.all_styles = StyleAnswer::EmptyBody; }); },
       QStringLiteral("empty_reply"), QStringLiteral("Tally answered with an empty reply")},
      {"blanks only", fixed(" \r\n "), QStringLiteral("empty_reply"), QStringLiteral("empty reply")},
      {"STATUS 0 with a LINEERROR",
       [](FakeTally& t) { t.update_scenario([](FakeScenario& s) { s.all_styles = StyleAnswer::LineError; }); },
       QStringLiteral("tally_error"), QStringLiteral("\"Could not find Report 'Day Book'!\"")},
      {"company not open", fixed("<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>0</STATUS></HEADER><BODY><DATA>"
                                 "<LINEERROR>No company is open &amp; active</LINEERROR></DATA></BODY></ENVELOPE>"),
       QStringLiteral("tally_error"), QStringLiteral("\"No company is open & active\"")},
      {"STATUS -1 without a message", fixed("<ENVELOPE><HEADER><STATUS>-1</STATUS></HEADER><BODY/></ENVELOPE>"),
       QStringLiteral("tally_error"), QStringLiteral("\"status -1\"")},
      {"unknown request", fixed("<RESPONSE>Unknown Request, cannot be processed</RESPONSE>\r\n"),
       QStringLiteral("not_vouchers"), QStringLiteral("(\"Unknown Request, cannot be processed\")")},
      {"a web page", [](FakeTally& t) {
         test_support::Misbehaviour html;
         html.non_tally_page = true;
         t.misbehave(html);
       },
       QStringLiteral("not_vouchers"), QStringLiteral("not a list of vouchers")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTally tally;
    QTemporaryDir dir;
    TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
    c.fault(tally);
    try {
      client.fetch_vouchers(APR_1, JUN_30, dir.path());
      ADD_FAILURE() << "no error";
    } catch (const TallyError& e) {
      EXPECT_EQ(e.reason(), c.reason);
      EXPECT_TRUE(e.message().contains(c.told)) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QStringLiteral("company is open"))) << "what to do";
    }
    // These faults are replies, unlike the failing style in FailuresEndTheFetch. Each is saved and
    // the next style is asked, and the error is raised only after the last one.
    EXPECT_EQ(styles_sent(tally, client, APR_1, JUN_30).size(), 6) << "every style is tried";
    EXPECT_EQ(files_in(dir.path()).size(), 6) << "the replies are kept for a diagnosis";
    EXPECT_EQ(client.method(), QString());
  }
}

TEST(FetchVouchersFaults, AStyleTallyRefusesGivesWayToOneThatAnswers) {
  FakeTally tally;
  TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  // Two different faults in a row: an error envelope, then an empty body. Neither may stop the
  // fetch before collection_fetch has had its turn.
  tally.update_scenario([](FakeScenario& s) {
    s.styles = {{QStringLiteral("daybook_prime"), StyleAnswer::LineError},
                {QStringLiteral("daybook_legacy"), StyleAnswer::EmptyBody}};
  });
  EXPECT_EQ(client.fetch_vouchers(APR_1, JUN_30).count(QStringLiteral("<VOUCHER ")), 4);
  EXPECT_EQ(client.method(), QStringLiteral("collection_fetch"));

  // An envelope without vouchers and without error is Tally's word that there
  // are none, when no style answers with a fault.
  tally.update_scenario([](FakeScenario& s) { s.styles.clear(); });
  const QDate jan(2023, 1, 1);
  // A new client is needed because the other one now remembers collection_fetch and would ask that
  // style first.
  TallyClient fresh(tally.url(), QStringLiteral("Acme Traders"), 5);
  const QString reply = fresh.fetch_vouchers(jan, jan.addDays(30));
  EXPECT_TRUE(reply.contains(QStringLiteral("<ENVELOPE"))) << "the first reply";
  EXPECT_EQ(reply.count(QStringLiteral("<VOUCHER ")), 0);

  // So is one after a byte-order mark and an XML declaration.
  tally.answer_with(test_support::FakeReply{
      200, "OK", "text/xml", {},
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ENVELOPE><HEADER><STATUS>1</STATUS></HEADER>"
      "<BODY><DATA><COLLECTION></COLLECTION></DATA></BODY></ENVELOPE>"});
  // The mark and the declaration must be skipped before the text is judged to be an envelope;
  // otherwise this reply would raise the error for something that is not a list of vouchers.
  EXPECT_NO_THROW(fresh.fetch_vouchers(jan, jan.addDays(30)));
}

// The style that reads this installation's vouchers fails; the others answer
// without a fault but with nothing usable. That is no word on the books: the
// fault is raised. Only another style's vouchers with ledger lines stand in.
TEST(FetchVouchersFaults, AnotherStylesEmptyListDoesNotStandInForOneThatFailed) {
  struct Case {
    const char* name;
    StyleAnswer remembered;  // what the style that gave vouchers answers now
    StyleAnswer others;      // what every other style answers
    QString reason;          // of the error; empty: the reply of a style that holds vouchers
  };
  const Case cases[] = {
      {"error envelope, others empty", StyleAnswer::LineError, StyleAnswer::Empty, QStringLiteral("tally_error")},
      {"error envelope, others without ledger lines", StyleAnswer::LineError, StyleAnswer::HeadsOnly,
       QStringLiteral("tally_error")},
      {"empty body, others empty", StyleAnswer::EmptyBody, StyleAnswer::Empty, QStringLiteral("empty_reply")},
      {"empty body, others without ledger lines", StyleAnswer::EmptyBody, StyleAnswer::HeadsOnly,
       QStringLiteral("empty_reply")},
      {"error envelope, another style usable", StyleAnswer::LineError, StyleAnswer::Usable, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTally tally;
    TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
    // Asked while all styles work, so that daybook_prime becomes the style known to read this
    // installation. The cases depend on that memory.
    ASSERT_EQ(client.fetch_vouchers(APR_1, JUN_30).count(QStringLiteral("<VOUCHER ")), 4);
    ASSERT_EQ(client.method(), QStringLiteral("daybook_prime"));
    tally.update_scenario([&](FakeScenario& s) {
      // The loop covers daybook_prime too, so the line after it has to come second to give that
      // style its own answer.
      for (const auto& m : TallyClient::METHODS) s.styles[m.name] = c.others;
      s.styles[QStringLiteral("daybook_prime")] = c.remembered;
    });
    if (c.reason.isEmpty()) {
      EXPECT_EQ(client.fetch_vouchers(APR_1, JUN_30).count(QStringLiteral("<VOUCHER ")), 4);
      // The first usable style in the table after the failed one takes its place in the client's
      // memory.
      EXPECT_EQ(client.method(), QStringLiteral("daybook_legacy"));
      continue;
    }
    try {
      const QString reply = client.fetch_vouchers(APR_1, JUN_30);
      ADD_FAILURE() << "taken as the books: " << reply.left(300).toStdString();
    } catch (const TallyError& e) {
      EXPECT_EQ(e.reason(), c.reason);
    }
    // The failure does not erase the memory, so the next fetch again asks daybook_prime first.
    EXPECT_EQ(client.method(), QStringLiteral("daybook_prime"));
  }
}

// A reply longer than the limit, whether Tally announces its length or sends
// without end, is stopped where it passes the limit: nothing is taken from
// it, no other style is asked to send as much again, and the user is told
// what happened and what to do. A reply within the limit is read whole.
TEST(FetchVouchersFaults, AReplyOverTheLimitEndsTheFetchAtItsFirstStyle) {
  struct Case {
    const char* name;
    qsizetype filler;
    bool endless;
  };
  // The first case adds 3 × 1,048,576 = 3,145,728 bytes of filler, well past the limit of 1 MB set
  // below. The second has no end at all, so it can finish only if reading stops at the limit.
  for (const Case& c : {Case{"length announced", qsizetype(3) << 20, false}, Case{"without end", 0, true}}) {
    SCOPED_TRACE(c.name);
    FakeTally tally;
    test_support::Misbehaviour how;
    how.stream_filler = c.filler;
    how.endless = c.endless;
    tally.misbehave(how);
    TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
    client.limit_replies(1);
    try {
      client.fetch_vouchers(APR_1, JUN_30);
      ADD_FAILURE() << "a reply over the limit was read";
    } catch (const TallyError& e) {
      EXPECT_EQ(e.reason(), QStringLiteral("too_large"));
      EXPECT_EQ(e.message(), zel::endpoint::too_large_text(1));
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("Tally's reply grew past 1 MB"))) << e.message().toStdString();
    }
    // Other faulty replies lead to the next style; this one ends the fetch after a single request.
    EXPECT_EQ(styles_sent(tally, client, APR_1, JUN_30), QStringList{QStringLiteral("daybook_prime")});
    EXPECT_EQ(client.method(), QString());

    tally.clear_requests();
    QTemporaryDir dir;
    // A diagnosis stops as well: one line instead of six, since the other styles would be sent
    // just as much data.
    EXPECT_EQ(client.diagnose(APR_1, JUN_30, dir.path()),
              QStringList{QStringLiteral("daybook_prime: ERROR ") + zel::endpoint::too_large_text(1)});
    EXPECT_EQ(tally.requests().size(), 1u);
  }

  FakeTally tally;
  test_support::Misbehaviour within;
  // 900 × 1,024 = 921,600 bytes of filler, close to the limit but below it with room for the
  // vouchers.
  within.stream_filler = qsizetype(900) << 10;
  tally.misbehave(within);
  TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);
  client.limit_replies(1);
  // The text returned is longer than the filler alone, so the reply was not cut short.
  EXPECT_GT(client.fetch_vouchers(APR_1, JUN_30).size(), qsizetype(900) << 10);
  EXPECT_EQ(client.method(), QStringLiteral("daybook_prime"));
}

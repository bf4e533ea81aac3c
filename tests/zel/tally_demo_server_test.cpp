// The demo Tally program (tools/fake-tally) as a user runs it: a process on
// its own port, driven by the core's Tally client, its books kept across a
// restart; and its demo books against the self-test's sample statement.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "tests/support/fake_tally_books.h"
#include "tests/support/fake_tally_demo.h"
#include "tests/support/qt_print.h"
#include "zel/extractor/extract.h"
#include "zel/tally/client.h"
#include "zel/tally/daybook.h"
#include "zel/tally/imports.h"
#include "tests/support/test_data.h"

using namespace zel::tally;
using test_support::DEMO_BANK_LEDGER;
using test_support::DEMO_COMPANY;

// The program is part of development builds only.
#ifndef KORVANE_FAKE_TALLY_PROGRAM
#define KORVANE_FAKE_TALLY_PROGRAM ""
#endif

namespace {

const QDate FROM(2023, 12, 1), TO(2024, 2, 29);

QString bank() { return QString::fromLatin1(DEMO_BANK_LEDGER); }

// A port of 127.0.0.1 kept for the test while this lives. A port found free
// and let go again may be taken by a server of another test (of this run or
// of another checkout on the computer) before the demo Tally binds it. This
// one stays bound, with SO_REUSEADDR and not listening: a demo Tally, which
// binds its port likewise, may listen on it as often as it is started,
// while other programs that choose a free port pass it by.
class KeptPort {
 public:
  KeptPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~KeptPort() { ::close(fd_); }
  KeptPort(const KeptPort&) = delete;
  KeptPort& operator=(const KeptPort&) = delete;
  operator int() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// What a plain GET on the port brings back, headers and all.
QByteArray plain_get(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QByteArray reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const QByteArray request = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL);
    char chunk[4096];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) reply.append(chunk, n);
  }
  ::close(fd);
  return reply;
}

class DemoTally {
 public:
  explicit DemoTally(QStringList args) {
    process_.setProgram(QStringLiteral(KORVANE_FAKE_TALLY_PROGRAM));
    process_.setArguments(args);
    process_.start();
  }
  ~DemoTally() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
  }

  // Whether it answers as TallyPrime, once started: false as soon as it
  // ends, or when a minute, which only a hung start takes, is not enough.
  bool answers(const QString& url) {
    const TallyClient client(url, std::nullopt, 2);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (client.ping()) return true;
      if (process_.waitForFinished(50) || process_.state() == QProcess::NotRunning) return false;
    }
    return false;
  }
  // SIGTERM, as tools/run stops it; the exit code (-1 when it did not stop).
  int stop() {
    process_.terminate();
    if (!process_.waitForFinished(60000)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  // SIGKILL: gone at once, with no chance to write anything more.
  void kill_now() {
    process_.kill();
    process_.waitForFinished(10000);
  }
  int wait_exit() {
    if (!process_.waitForFinished(60000) || process_.exitStatus() != QProcess::NormalExit) return -1;
    return process_.exitCode();
  }
  QString output() { return QString::fromLocal8Bit(process_.readAllStandardOutput() + process_.readAllStandardError()); }
  QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

 private:
  QProcess process_;
};

QString url_of(int port) { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

std::vector<std::shared_ptr<zel::models::BookEntry>> bank_entries(const QString& url) {
  TallyClient client(url, QString::fromLatin1(DEMO_COMPANY), 10);
  return parse_bank_entries(client.fetch_vouchers(FROM, TO), bank());
}

// A payment the user posts from the statement: its 6 January salary line.
zel::models::StatementTxn salary_line() {
  zel::models::StatementTxn t;
  t.date = QDate(2024, 1, 6);
  t.debit = zel::Decimal::from_text(u"495.95");
  t.narration = QStringLiteral("SALARY CREDIT");
  return t;
}

// `n` salary payments, told apart by amount: 1000 + `first`, 1000 + `first` + 1...
std::vector<zel::models::StatementTxn> payments(int first, int n) {
  std::vector<zel::models::StatementTxn> out;
  for (int i = 0; i < n; ++i) {
    zel::models::StatementTxn t = salary_line();
    t.date = QDate(2024, 2, 1).addDays(i);
    t.debit = zel::Decimal(1000 + first + i);
    out.push_back(t);
  }
  return out;
}

ImportResult post(const QString& url, const std::vector<zel::models::StatementTxn>& lines) {
  TallyClient client(url, QString::fromLatin1(DEMO_COMPANY), 10);
  QStringList messages;
  for (const auto& t : lines)
    messages << new_voucher_xml(t, bank(), QStringLiteral("Salaries"), QStringLiteral("Payment"));
  return client.import_xml(wrap_messages(client.company(), messages));
}

// How many of the demo company's bank vouchers carry each line's amount.
std::vector<long> vouchers_per_line(const QString& url, const std::vector<zel::models::StatementTxn>& lines) {
  const auto held = bank_entries(url);
  std::vector<long> out;
  for (const auto& t : lines)
    out.push_back(std::count_if(held.begin(), held.end(), [&](const auto& e) { return e->amount == t.amount(); }));
  return out;
}

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DemoTallyProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QLatin1String(KORVANE_FAKE_TALLY_PROGRAM).isEmpty()) GTEST_SKIP() << "no demo Tally in this build";
  }
};

}  // namespace

TEST_F(DemoTallyProgram, ServesTheDemoBooksTakesAnImportAndKeepsItAcrossARestart) {
  QTemporaryDir dir;
  const QString books = dir.filePath(QStringLiteral("books.json"));
  const KeptPort port;
  const QString url = url_of(port);
  {
    DemoTally tally({QStringLiteral("--port"), QString::number(port), QStringLiteral("--books"), books});
    ASSERT_TRUE(tally.answers(url)) << tally.output().toStdString();
    EXPECT_TRUE(plain_get(port).contains("<RESPONSE>TallyPrime Server is Running</RESPONSE>"));

    TallyClient client(url, QString::fromLatin1(DEMO_COMPANY), 10);
    EXPECT_EQ(client.list_companies(), QStringList{QString::fromLatin1(DEMO_COMPANY)});
    const NameMap ledgers = client.list_ledgers();
    for (const char* name : {"Cash", "Acme Traders", "Kiran Stores", "Fuel Expenses", "Salaries", "Rent Received"})
      EXPECT_TRUE(ledgers.contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(client.bank_ledgers().contains(bank()));
    EXPECT_EQ(client.billwise_ledgers(), QSet<QString>{QStringLiteral("Kiran Stores")});
    EXPECT_EQ(client.party_bills(QStringLiteral("Kiran Stores"), QDate(2024, 1, 31)).size(), 3u);

    const auto before = bank_entries(url);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_TRUE(before[0]->reconciled());
    EXPECT_FALSE(before[2]->reconciled()) << "the cash withdrawal awaits its banker's date";

    const ImportResult posted = client.import_xml(
        wrap_messages(client.company(), {new_voucher_xml(salary_line(), bank(), QStringLiteral("Salaries"),
                                                         QStringLiteral("Payment"))}));
    EXPECT_EQ(posted.created, 1);
    EXPECT_EQ(posted.errors, 0) << posted.messages.join(u'\n').toStdString();
    const auto after = bank_entries(url);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.back()->date, QDate(2024, 1, 6));
    EXPECT_EQ(after.back()->amount, zel::Decimal::from_text(u"495.95"));
    EXPECT_EQ(after.back()->direction, QStringLiteral("out"));
    EXPECT_EQ(tally.stop(), 0) << tally.output().toStdString();
  }
  ASSERT_TRUE(QFile::exists(books));
  {
    DemoTally again({QStringLiteral("--books"), books, QStringLiteral("--port"), QString::number(port)});
    ASSERT_TRUE(again.answers(url)) << again.output().toStdString();
    const auto held = bank_entries(url);
    ASSERT_EQ(held.size(), 4u) << "the posted voucher is still in the books";
    EXPECT_EQ(held.back()->amount, zel::Decimal::from_text(u"495.95"));
    EXPECT_EQ(again.stop(), 0);
  }
}

TEST_F(DemoTallyProgram, SetsAnUnreadableBooksFileAsideAndStartsFromTheDemoBooks) {
  QTemporaryDir dir;
  const QString books = dir.filePath(QStringLiteral("books.json"));
  {
    QFile file(books);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"companies\": [ half a file");
  }
  const KeptPort port;
  DemoTally tally({QStringLiteral("--port"), QString::number(port), QStringLiteral("--books"), books});
  ASSERT_TRUE(tally.answers(url_of(port))) << tally.output().toStdString();
  EXPECT_EQ(bank_entries(url_of(port)).size(), 3u);
  const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("books.json.unreadable-*")});
  ASSERT_EQ(aside.size(), 1);
  QFile kept(dir.filePath(aside.first()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("{\"companies\": [ half a file")) << "set aside as it was";
  EXPECT_EQ(tally.stop(), 0);
}

// What it said it created is in its books file by the time the reply leaves:
// killed that very moment, it holds every acknowledged voucher once started again.
TEST_F(DemoTallyProgram, KeepsEveryAcknowledgedVoucherWhenKilledRightAfterTheReply) {
  QTemporaryDir dir;
  const KeptPort port;
  const QStringList args{QStringLiteral("--port"), QString::number(port), QStringLiteral("--books"),
                         dir.filePath(QStringLiteral("books.json"))};
  const QString url = url_of(port);
  std::vector<zel::models::StatementTxn> acknowledged;
  for (int run = 0; run <= 5; ++run) {
    SCOPED_TRACE(run);
    DemoTally tally(args);
    ASSERT_TRUE(tally.answers(url)) << tally.output().toStdString();
    EXPECT_EQ(vouchers_per_line(url, acknowledged), std::vector<long>(acknowledged.size(), 1));
    if (run == 5) break;
    const auto lines = payments(run * 20, 20);
    const ImportResult posted = post(url, lines);
    tally.kill_now();
    ASSERT_EQ(posted.created, 20) << posted.messages.join(u'\n').toStdString();
    acknowledged.insert(acknowledged.end(), lines.begin(), lines.end());
  }
}

// JSON that is not its books (a list where books have an object, another
// program's file) is refused and left as it is, never read as empty books
// and written over.
TEST_F(DemoTallyProgram, RefusesABooksFileOfTheWrongShapeAndLeavesItAsItIs) {
  const QByteArray demo = test_support::books_json(test_support::demo_scenario());
  const QByteArray cases[] = {
      QByteArray(demo).replace("\"vouchers\": [", "\"vouchers\": 7, \"was\": ["),
      QByteArray(demo).replace("\"lines\": [", "\"lines\": \"none\", \"was\": ["),
      QByteArray(demo).replace("\"fake_tally_books\": 1", "\"fake_tally_books\": 2"),
      "{\"fake_tally_books\": 1, \"companies\": {}}",
      "{\"invoices\": [1, 2, 3]}",
  };
  for (const QByteArray& text : cases) {
    SCOPED_TRACE(text.left(120).constData());
    QTemporaryDir dir;
    const QString books = dir.filePath(QStringLiteral("books.json"));
    {
      QFile file(books);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(text);
    }
    const KeptPort port;
    DemoTally tally({QStringLiteral("--port"), QString::number(port), QStringLiteral("--books"), books});
    EXPECT_EQ(tally.wait_exit(), 1);
    const QString said = tally.errors();
    EXPECT_TRUE(said.contains(QStringLiteral("does not hold the demo Tally's books")) &&
                said.contains(QStringLiteral("left as it is")))
        << said.toStdString();
    EXPECT_EQ(contents(books), text) << "the file is untouched";
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("books.json.*")}).filter(QStringLiteral("unreadable")).isEmpty());
  }
}

// Two demo Tallies on two ports with one books file would each write its own
// books over the other's: the second is refused while the first runs, also
// when either names the file through a link (whose file does not exist yet
// when the first starts), and the first keeps everything posted to it, the
// link still leading to those books.
TEST_F(DemoTallyProgram, RefusesASecondInstanceOnTheSameBooksFile) {
  QTemporaryDir dir;
  const QString books = dir.filePath(QStringLiteral("books.json"));
  const QString link = dir.filePath(QStringLiteral("linked books.json"));
  ASSERT_TRUE(QFile::link(books, link));
  const auto args = [&](int port, const QString& file) {
    return QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--books"), file};
  };
  for (const auto& [first_file, second_file] :
       {std::pair{books, books}, std::pair{books, link}, std::pair{link, books}}) {
    SCOPED_TRACE(first_file.toStdString() + " then " + second_file.toStdString());
    QFile::remove(books);
    const KeptPort port;
    const auto first_lines = payments(0, 3), later_lines = payments(3, 2);
    {
      DemoTally first(args(port, first_file));
      ASSERT_TRUE(first.answers(url_of(port))) << first.output().toStdString();
      ASSERT_EQ(post(url_of(port), first_lines).created, 3);

      const KeptPort other;
      DemoTally second(args(other, second_file));
      EXPECT_EQ(second.wait_exit(), 1);
      EXPECT_TRUE(second.errors().contains(QStringLiteral("another demo Tally keeps its books in")));

      ASSERT_EQ(post(url_of(port), later_lines).created, 2);
      EXPECT_EQ(first.stop(), 0);
    }
    auto all = first_lines;
    all.insert(all.end(), later_lines.begin(), later_lines.end());
    for (const QString& file : {books, link}) {
      DemoTally again(args(port, file));
      ASSERT_TRUE(again.answers(url_of(port))) << again.output().toStdString();
      EXPECT_EQ(vouchers_per_line(url_of(port), all), std::vector<long>(all.size(), 1)) << file.toStdString();
      EXPECT_EQ(again.stop(), 0);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
  }
}

// A books file with a second name (a hard link) is refused before anything
// is posted to it, whichever name is given: the first write in its place
// would leave the other name on older books, and a demo Tally on that name
// would keep books of its own.
TEST_F(DemoTallyProgram, RefusesABooksFileWithASecondName) {
  QTemporaryDir dir;
  const QString books = dir.filePath(QStringLiteral("books.json"));
  const QString hard = dir.filePath(QStringLiteral("hard books.json"));
  const QByteArray kept = test_support::books_json(test_support::demo_scenario());
  test_support::save_books(books, kept);
  ASSERT_EQ(::link(QFile::encodeName(books).constData(), QFile::encodeName(hard).constData()), 0);
  for (const QString& name : {hard, books}) {
    SCOPED_TRACE(name.toStdString());
    const KeptPort port;
    DemoTally refused({QStringLiteral("--port"), QString::number(port), QStringLiteral("--books"), name});
    EXPECT_EQ(refused.wait_exit(), 1);
    EXPECT_TRUE(refused.errors().contains(QStringLiteral("has 2 names (hard links)"))) << refused.output().toStdString();
  }
  EXPECT_EQ(contents(books), kept);
  EXPECT_EQ(contents(hard), kept);
}

TEST_F(DemoTallyProgram, RefusesWhatItCannotDo) {
  const KeptPort port;
  DemoTally first({QStringLiteral("--port"), QString::number(port)});
  ASSERT_TRUE(first.answers(url_of(port)));

  struct Case {
    QStringList args;
    int exit;
    const char* says;
  };
  const Case cases[] = {
      {{QStringLiteral("--help")}, 0, "--books FILE"},
      {{QStringLiteral("--verbose")}, 2, "Unknown option \"--verbose\""},
      {{QStringLiteral("--port")}, 2, "\"--port\" needs a value"},
      {{QStringLiteral("--port"), QStringLiteral("70000")}, 2, "from 1 to 65535"},
      {{QStringLiteral("--port"), QString::number(port)}, 1, "is taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    DemoTally run(c.args);
    EXPECT_EQ(run.wait_exit(), c.exit);
    EXPECT_TRUE(run.output().contains(QLatin1String(c.says))) << run.output().toStdString();
  }
  EXPECT_EQ(first.stop(), 0);
}

TEST(DemoTallyBooks, RoundTripEveryField) {
  test_support::FakeScenario s = test_support::sample_scenario();
  s.companies[0].vouchers[0].lines[1].bank[0].payment_favouring = QStringLiteral("Customer A & Co");
  s.companies[0].vouchers[0].lines[1].bank[0].instrument_date = QDate(2024, 4, 1);
  s.companies[0].vouchers[0].lines[0].bills = {{QStringLiteral("INV-1"), QStringLiteral("Agst Ref"), QStringLiteral("15000.00")}};
  s.companies[0].vouchers[1].cancelled = true;
  s.companies[0].vouchers[2].optional = true;
  s.companies[0].vouchers[2].lines[0].all_entries = false;
  s.companies[0].balances_from[QStringLiteral("HDFC Bank")] = {{QDate(2024, 4, 1), QStringLiteral("-1000.00")}};
  const QByteArray text = test_support::books_json(s);
  EXPECT_EQ(test_support::books_json(test_support::scenario_from_books(text)), text);
  EXPECT_TRUE(text.contains("Customer A & Co")) << "every field is written";
  EXPECT_THROW(test_support::scenario_from_books("not json"), test_support::BooksNotJson);

  // Whatever does not fit is named, down to the field.
  struct Misfit {
    QByteArray text;
    const char* named;
  };
  const Misfit misfits[] = {
      {"[]", "not a JSON object"},
      {"{}", "not a fake Tally books file of version 1"},
      {QByteArray(text).replace("\"date\": \"2024-04-02\"", "\"date\": \"02/04/2024\""),
       "companies[0].vouchers[0].date is not a date"},
      {QByteArray(text).replace("\"billwise\": false", "\"billwise\": \"no\""),
       "companies[0].ledgers[0].billwise is not true or false"},
      {QByteArray(text).replace("\"groups\":", "\"parts\":"), "companies[0].groups is missing"},
      {QByteArray(text).replace("\"-1000.00\"", "-1000"), "companies[0].balances_from[\"HDFC Bank\"][\"2024-04-01\"] is not a text"},
  };
  for (const Misfit& m : misfits) {
    SCOPED_TRACE(m.named);
    try {
      test_support::scenario_from_books(m.text);
      ADD_FAILURE() << "read as books";
    } catch (const test_support::BooksWrongShape& e) {
      EXPECT_TRUE(QByteArray(e.what()).startsWith(m.named)) << e.what();
    }
  }
}

// The demo books fit the sample statement: its account number chooses the
// demo bank ledger, and the vouchers already in Tally are lines it prints.
TEST(DemoTallyBooks, FitTheSelfTestSampleStatement) {
  const zel::models::Statement st =
      zel::extractor::extract(fixtures::test_data(QStringLiteral("../samples/A_hdfc_style.pdf")));
  EXPECT_EQ(st.account_no, QLatin1String(test_support::DEMO_ACCOUNT_NO));
  EXPECT_TRUE(bank().endsWith(st.account_no.right(4)));
  const test_support::FakeScenario books = test_support::demo_scenario();
  for (const auto& v : books.companies[0].vouchers) {
    SCOPED_TRACE(v.narration.toStdString());
    for (const auto& line : v.lines) {
      if (line.ledger != bank()) continue;
      const zel::Decimal amount = *zel::Decimal::parse(line.amount);
      const bool in = amount.is_negative();  // Tally's debit: money into the bank
      const bool printed = std::any_of(st.txns.begin(), st.txns.end(), [&](const auto& t) {
        return t->date == v.date && t->amount() == amount.abs() && (t->direction() == u"in") == in;
      });
      EXPECT_TRUE(printed);
    }
  }
}

// Reads a generated 200 MB Day Book reply from a fake Tally in another
// process, as the analysis does: the client's request, the reply received and
// checked, saved to the output folder and read into book entries (and where
// each one's voucher lies in the reply, which is kept). Then a posting run on such books, as the window runs it: a
// statement analysed against them (120 lines, 100 of them in the books) and
// posted from the session the analysis left, its duplicate check and its
// read-back each reading the Day Book again. Prints the peak memory of each
// road against the reply's size, UTF-16 (as many TallyPrime installations
// answer) and UTF-8. Target: a peak of at most 2 times a UTF-16 reply's size.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/process_memory.h"
#include "tests/support/fake_tally.h"
#include "tests/zel/pipeline_fake_books.h"
#include "zel/config/config.h"
#include "zel/pipeline/analyze.h"
#include "zel/pipeline/post.h"
#include "zel/tally/client.h"
#include "zel/tally/daybook.h"
#include "zel/tally/endpoint.h"

using namespace test_support;
using bench::reset_peak;
using bench::status_kb;

namespace {

const QDate FROM(2024, 4, 1), TO(2025, 3, 31);
// The books of the posting run lie in one month, all within its statement's window.
constexpr int POSTING_DAYS = 30;
const QDate MONTH(2024, 6, 1);

QString voucher_amount(int i) { return QStringLiteral("%1.%2").arg(1000 + i % 90000).arg(i % 100, 2, 10, QChar(u'0')); }

// Receipts and payments through the bank, a rupee sign in each narration,
// dated by turns over `days` days from `from`.
std::vector<FakeVoucher> make_vouchers(int count, const QDate& from = FROM, int days = 365) {
  std::vector<FakeVoucher> vouchers;
  vouchers.reserve(count);
  for (int i = 0; i < count; ++i) {
    FakeVoucher v;
    v.date = from.addDays(i % days);
    v.number = QString::number(i + 1);
    v.guid = QStringLiteral("8f1c2a4e-1d2b-4c3a-9e8f-%1").arg(i, 12, 10, QChar(u'0'));
    v.master_id = QString::number(100000 + i);
    const bool receipt = i % 2 == 0;
    v.type = receipt ? QStringLiteral("Receipt") : QStringLiteral("Payment");
    v.party = receipt ? QStringLiteral("Sales") : QStringLiteral("Rent");
    const QString amount = voucher_amount(i);
    v.narration = QStringLiteral("Being \u20b9%1 for invoice %2 settled by NEFT UTR HDFC%3").arg(amount).arg(i).arg(i * 7919);
    const QString bank_amount = (receipt ? QStringLiteral("-") : QString()) + amount;
    const QString party_amount = (receipt ? QString() : QStringLiteral("-")) + amount;
    FakeLedgerLine bank{QStringLiteral("HDFC Bank"), bank_amount, {}, true};
    bank.bank.push_back({QString::number(200000 + i), i % 3 ? QDate() : v.date.addDays(2), bank_amount});
    v.lines = {{v.party, party_amount, {}, true}, bank};
    vouchers.push_back(std::move(v));
  }
  return vouchers;
}

// Serves the vouchers in `encoding` until killed; writes its port to `out`.
[[noreturn]] void serve(int argc, char** argv, std::vector<FakeVoucher> vouchers, ReplyEncoding encoding, int out) {
  QCoreApplication app(argc, argv);
  FakeScenario books = sample_scenario();
  books.companies[0].vouchers = std::move(vouchers);
  FakeTally tally(std::move(books), FakeListen{.port = 0, .ipv6 = false});
  tally.record_requests(false);
  Misbehaviour how;
  how.encoding = encoding;
  tally.misbehave(how);
  const int port = tally.port();
  if (::write(out, &port, sizeof port) != sizeof port) std::_Exit(1);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(60));
}

struct Figure {
  double reply_mb = 0, peak_mb = 0, seconds = 0;
  size_t entries = 0;
};

// A fake Tally serving `vouchers` in another process, for as long as it lives.
class Server {
 public:
  Server(int argc, char** argv, std::vector<FakeVoucher> vouchers, ReplyEncoding encoding) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) std::exit(1);
    child_ = ::fork();
    if (child_ == 0) serve(argc, argv, std::move(vouchers), encoding, pipe_ends[1]);
    if (::read(pipe_ends[0], &port_, sizeof port_) != sizeof port_) std::exit(1);
  }
  ~Server() {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

 private:
  pid_t child_ = 0;
  int port_ = 0;
};

Figure measure(int argc, char** argv, int count, ReplyEncoding encoding) {
  const Server server(argc, argv, make_vouchers(count), encoding);
  Figure figure;
  QTemporaryDir out;
  zel::tally::TallyClient client(server.url(), QStringLiteral("Acme Traders"), 600);
  auto watch = std::make_shared<zel::endpoint::RequestWatch>();
  client.watch_requests(watch);
  reset_peak();
  const long before_kb = status_kb("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  QString reply = client.fetch_vouchers(FROM, TO, out.path());
  zel::tally::VoucherPlaces places;
  const auto entries = zel::tally::read_bank_entries(reply, QStringLiteral("HDFC Bank"), &places);
  figure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figure.peak_mb = (status_kb("VmHWM") - before_kb) / 1024.0;
  figure.reply_mb = static_cast<double>(watch->received) / 1048576.0;
  figure.entries = entries.size();
  return figure;
}

// The statement of the posting run: a line for every fifth of the first 500
// vouchers (Tally has them, a third of them with a banker's date) and 20
// lines Tally has no voucher for.
zel::models::Statement month_statement() {
  zel::models::Statement st;
  const auto add = [&st](const QDate& date, const QString& narration, const QString& amount, bool in) {
    auto t = std::make_shared<zel::models::StatementTxn>();
    t->idx = static_cast<int>(st.txns.size()) + 1;
    t->date = date;
    t->narration = narration;
    (in ? t->credit : t->debit) = zel::Decimal::from_text(amount);
    st.txns.push_back(std::move(t));
  };
  for (int i = 0; i < 500; i += 5)
    add(MONTH.addDays(i % POSTING_DAYS), QStringLiteral("NEFT UTR HDFC%1").arg(i * 7919), voucher_amount(i), i % 2 == 0);
  for (int k = 0; k < 20; ++k)
    add(MONTH.addDays(k), QStringLiteral("UPI NEW LINE %1").arg(k), QStringLiteral("%1.37").arg(k + 1), k % 2 == 0);
  std::stable_sort(st.txns.begin(), st.txns.end(), [](const auto& a, const auto& b) { return a->date < b->date; });
  return st;
}

// The posting run's peak over the memory before the analysis, which is what
// the session it posts from holds plus what the posting itself reads.
Figure measure_posting(int argc, char** argv, int count, ReplyEncoding encoding) {
  const Server server(argc, argv, make_vouchers(count, MONTH, POSTING_DAYS), encoding);
  const zel::models::Statement st = month_statement();
  QTemporaryDir out;
  zel::config::Map cfg = pipeline_fake_books::config_for(server.url());
  cfg["output_dir"] = out.path().toStdString();
  Figure figure;
  {
    // The Day Book of the statement's window, as the analysis asks for it.
    zel::tally::TallyClient client(server.url(), QStringLiteral("Acme Traders"), 600);
    auto watch = std::make_shared<zel::endpoint::RequestWatch>();
    client.watch_requests(watch);
    client.fetch_vouchers(MONTH.addDays(-75), MONTH.addDays(POSTING_DAYS + 15));
    figure.reply_mb = static_cast<double>(watch->received) / 1048576.0;
  }
  const long before_kb = status_kb("VmRSS");
  zel::pipeline::Session s =
      zel::pipeline::analyze(QStringLiteral("june.pdf"), cfg, std::nullopt, out.path(), [](const QString&) {}, st);
  figure.entries = s.recon ? s.recon->by_status(zel::reconcile::NEW_VOUCHER).size() : 0;
  reset_peak();
  const auto start = std::chrono::steady_clock::now();
  zel::pipeline::post(s, [](const QString&) {});
  figure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figure.peak_mb = (status_kb("VmHWM") - before_kb) / 1024.0;
  if (s.confirmed.size() != figure.entries) {
    std::printf("posting run: %zu of %zu new lines confirmed\n", s.confirmed.size(), figure.entries);
    std::_Exit(2);
  }
  return figure;
}

// Runs `measure` in a process of its own, so that none finds the memory
// another gave back, and prints its figure; false when over the target.
template <typename Measure>
bool report(const char* road, const char* counted, ReplyEncoding encoding, const char* name, Measure measure) {
  const pid_t reader = ::fork();
  if (reader == 0) {
    const Figure f = measure();
    const double ratio = f.peak_mb / f.reply_mb;
    std::printf("%s reply: %.1f MB, %zu %s, %.2f s; peak memory of %s: %.1f MB = %.2f x the reply%s\n", name,
                f.reply_mb, f.entries, counted, f.seconds, road, f.peak_mb, ratio,
                encoding == ReplyEncoding::Utf8 ? "" : " (target <= 2 x)");
    std::fflush(stdout);
    std::_Exit(encoding == ReplyEncoding::Utf8 || ratio <= 2.0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(reader, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // About 200 MB of UTF-16; the same vouchers are about half that in UTF-8.
  constexpr int COUNT = 66000;
  bool within = true;
  for (const auto& [encoding, name] : {std::pair{ReplyEncoding::Utf16LeBom, "UTF-16"}, std::pair{ReplyEncoding::Utf8, "UTF-8"}}) {
    within = report("reading it", "entries", encoding, name, [&, e = encoding] { return measure(argc, argv, COUNT, e); }) &&
             within;
    within = report("the posting run", "lines posted", encoding, name,
                    [&, e = encoding] { return measure_posting(argc, argv, COUNT, e); }) &&
             within;
  }
  return within ? 0 : 1;
}

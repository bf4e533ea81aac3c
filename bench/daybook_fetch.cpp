// Reads a generated 200 MB Day Book reply from a fake Tally in another
// process, as the analysis does: the client's request, the reply received and
// checked, saved to the output folder and parsed into book entries while the
// reply is kept. Prints the peak memory of the whole road against the reply's
// size, UTF-16 (as many TallyPrime installations answer) and UTF-8. Target: a
// peak of at most 2 times a UTF-16 reply's size.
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
#include "zel/tally/client.h"
#include "zel/tally/daybook.h"
#include "zel/tally/endpoint.h"

using namespace test_support;
using bench::reset_peak;
using bench::status_kb;

namespace {

const QDate FROM(2024, 4, 1), TO(2025, 3, 31);

// Receipts and payments through the bank, a rupee sign in each narration.
std::vector<FakeVoucher> make_vouchers(int count) {
  std::vector<FakeVoucher> vouchers;
  vouchers.reserve(count);
  for (int i = 0; i < count; ++i) {
    FakeVoucher v;
    v.date = FROM.addDays(i % 365);
    v.number = QString::number(i + 1);
    v.guid = QStringLiteral("8f1c2a4e-1d2b-4c3a-9e8f-%1").arg(i, 12, 10, QChar(u'0'));
    v.master_id = QString::number(100000 + i);
    const bool receipt = i % 2 == 0;
    v.type = receipt ? QStringLiteral("Receipt") : QStringLiteral("Payment");
    v.party = receipt ? QStringLiteral("Sales") : QStringLiteral("Rent");
    const QString amount = QStringLiteral("%1.%2").arg(1000 + i % 90000).arg(i % 100, 2, 10, QChar(u'0'));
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
[[noreturn]] void serve(int argc, char** argv, int count, ReplyEncoding encoding, int out) {
  QCoreApplication app(argc, argv);
  FakeScenario books = sample_scenario();
  books.companies[0].vouchers = make_vouchers(count);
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

Figure measure(int argc, char** argv, int count, ReplyEncoding encoding) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) std::exit(1);
  const pid_t child = ::fork();
  if (child == 0) serve(argc, argv, count, encoding, pipe_ends[1]);
  int port = 0;
  if (::read(pipe_ends[0], &port, sizeof port) != sizeof port) std::exit(1);

  Figure figure;
  {
    QTemporaryDir out;
    zel::tally::TallyClient client(QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("Acme Traders"), 600);
    auto watch = std::make_shared<zel::endpoint::RequestWatch>();
    client.watch_requests(watch);
    reset_peak();
    const long before_kb = status_kb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    QString reply = client.fetch_vouchers(FROM, TO, out.path());
    const auto entries = zel::tally::take_bank_entries(reply, QStringLiteral("HDFC Bank"));
    figure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figure.peak_mb = (status_kb("VmHWM") - before_kb) / 1024.0;
    figure.reply_mb = static_cast<double>(watch->received) / 1048576.0;
    figure.entries = entries.size();
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  // About 200 MB of UTF-16; the same vouchers are about half that in UTF-8.
  constexpr int COUNT = 66000;
  bool within = true;
  for (const auto& [encoding, name] : {std::pair{ReplyEncoding::Utf16LeBom, "UTF-16"}, std::pair{ReplyEncoding::Utf8, "UTF-8"}}) {
    // Each reading in a process of its own, so that none finds the memory another gave back.
    const pid_t reader = ::fork();
    if (reader == 0) {
      const Figure f = measure(argc, argv, COUNT, encoding);
      const double ratio = f.peak_mb / f.reply_mb;
      std::printf("%s reply: %.1f MB, %zu entries, %.2f s; peak memory of reading it: %.1f MB = %.2f x the reply%s\n",
                  name, f.reply_mb, f.entries, f.seconds, f.peak_mb, ratio,
                  encoding == ReplyEncoding::Utf8 ? "" : " (target <= 2 x)");
      std::fflush(stdout);
      std::_Exit(encoding == ReplyEncoding::Utf8 || ratio <= 2.0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(reader, &status, 0);
    within = within && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return within ? 0 : 1;
}

// Parses a generated 50 MB Day Book reply with parse_bank_entries and prints
// the time taken and the memory used. Targets: under 2 s, and a peak under
// 4 times the reply's size.
#include <QCoreApplication>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "bench/process_memory.h"
#include "tests/support/fake_tally_xml.h"
#include "zel/tally/client.h"
#include "zel/tally/daybook.h"

using namespace test_support;
using bench::reset_peak;
using bench::status_kb;

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A company's year: receipts and payments through the bank with one or two
// bank allocations, and sales and journal vouchers that never touch it.
std::vector<FakeVoucher> make_vouchers(int count) {
  std::mt19937 random(42);
  const QStringList parties = {QStringLiteral("Customer A & Co"), QStringLiteral("Sharma Traders"),
                               QStringLiteral("Rent"), QStringLiteral("Electricity"), QStringLiteral("Salary Payable")};
  std::vector<FakeVoucher> vouchers;
  vouchers.reserve(count);
  for (int i = 0; i < count; ++i) {
    FakeVoucher v;
    v.date = QDate(2024, 4, 1).addDays(i % 365);
    v.number = QString::number(i + 1);
    v.guid = QStringLiteral("8f1c2a4e-1d2b-4c3a-9e8f-%1").arg(i, 12, 10, QChar(u'0'));
    v.master_id = QString::number(100000 + i);
    const QString party = parties[static_cast<int>(random() % parties.size())];
    v.party = party;
    const QString amount = QStringLiteral("%1.%2").arg(random() % 900000 + 100).arg(random() % 100, 2, 10, QChar(u'0'));
    // Tally sometimes writes control references into texts.
    v.narration = QStringLiteral("Being amount for invoice %1 settled by NEFT UTR HDFC%2%3")
                      .arg(i)
                      .arg(random() % 100000000)
                      .arg(i % 50 == 0 ? QStringLiteral("&#4;") : QString());
    const int kind = static_cast<int>(random() % 10);
    if (kind < 6) {
      const bool receipt = kind < 3;
      v.type = receipt ? QStringLiteral("Receipt") : QStringLiteral("Payment");
      const QString bank_amount = (receipt ? QStringLiteral("-") : QString()) + amount;
      const QString party_amount = (receipt ? QString() : QStringLiteral("-")) + amount;
      FakeLedgerLine bank{QStringLiteral("HDFC Bank"), bank_amount, {}, true};
      bank.bank.push_back({QStringLiteral("%1").arg(200000 + i), kind % 2 ? QDate() : v.date.addDays(2), bank_amount});
      if (kind == 5) bank.bank.push_back({QStringLiteral("%1").arg(300000 + i), QDate(), bank_amount});
      v.lines = {{party, party_amount, {}, true}, bank};
    } else {
      v.type = kind < 8 ? QStringLiteral("Sales") : QStringLiteral("Journal");
      v.lines = {{party, QStringLiteral("-") + amount, {}, true},
                 {QStringLiteral("Sales"), amount, {}, true},
                 {QStringLiteral("Output GST"), QStringLiteral("0.00"), {}, true}};
    }
    vouchers.push_back(std::move(v));
  }
  return vouchers;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qsizetype target_bytes = 50LL << 20;

  // Size the voucher count from a sample, then generate the whole reply.
  const qsizetype sample = daybook_xml(make_vouchers(1000), QStringLiteral("Acme Traders"), true, true, false).size();
  const int count = static_cast<int>(1000 * target_bytes / sample);
  QByteArray reply = daybook_xml(make_vouchers(count), QStringLiteral("Acme Traders"), true, true, false);
  // The writer escapes the "&" of the control references put into narrations;
  // make them real, so the reply has to be cleaned.
  reply.replace("&amp;#4;", "&#4;");
  const double reply_mb = reply.size() / 1048576.0;

  // As the client receives it: bytes, then text.
  QString text = zel::tally::decode_reply(reply);
  reply = QByteArray();
  const long text_kb = text.size() * 2 / 1024;

  reset_peak();
  const long before_kb = status_kb("VmRSS");
  const double cpu_start = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  // The reply is handed over, as the analyse stage does once it has saved it.
  const auto entries = zel::tally::parse_bank_entries(std::move(text), QStringLiteral("HDFC Bank"));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpu_seconds() - cpu_start;
  const long peak_kb = status_kb("VmHWM");

  const double parse_peak_mb = (peak_kb - before_kb) / 1024.0 + text_kb / 1024.0;
  std::printf("reply: %.1f MB (%d vouchers), as text in memory: %.1f MB\n", reply_mb, count, text_kb / 1024.0);
  std::printf("entries: %zu\n", entries.size());
  std::printf("time: %.3f s wall, %.3f s CPU (target < 2 s)\n", seconds, cpu);
  std::printf("peak memory of the parse, reply text and entries included: %.1f MB = %.2f x the reply (target < 4 x)\n", parse_peak_mb,
              parse_peak_mb / reply_mb);
  std::printf("process peak while parsing, reply text included: %.1f MB = %.2f x the reply\n", peak_kb / 1024.0,
              peak_kb / 1024.0 / reply_mb);
  return seconds < 2 && parse_peak_mb < 4 * reply_mb ? 0 : 1;
}

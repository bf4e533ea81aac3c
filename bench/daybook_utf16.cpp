// Decodes and parses a generated 200 MB Day Book reply in UTF-16 (as many
// TallyPrime installations answer), from the bytes received to the book
// entries, and prints the time and memory taken. Target: a peak of the
// decoding and the parse under 3.5 times the reply's size, the reply's bytes
// included (the reply is decoded once, never tried as UTF-8 first).
#include <QCoreApplication>
#include <QStringEncoder>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/process_memory.h"
#include "tests/support/fake_tally_xml.h"
#include "zel/tally/client.h"
#include "zel/tally/daybook.h"
#include "zel/tally/xmltext.h"

using namespace test_support;
using bench::reset_peak;
using bench::status_kb;

namespace {

// Receipts and payments through the bank, with a rupee sign in each narration
// so that the reply is no valid UTF-8 at all.
std::vector<FakeVoucher> make_vouchers(int count) {
  std::vector<FakeVoucher> vouchers;
  vouchers.reserve(count);
  for (int i = 0; i < count; ++i) {
    FakeVoucher v;
    v.date = QDate(2024, 4, 1).addDays(i % 365);
    v.number = QString::number(i + 1);
    v.guid = QStringLiteral("8f1c2a4e-1d2b-4c3a-9e8f-%1").arg(i, 12, 10, QChar(u'0'));
    v.master_id = QString::number(100000 + i);
    const bool receipt = i % 2 == 0;
    v.type = receipt ? QStringLiteral("Receipt") : QStringLiteral("Payment");
    v.party = receipt ? QStringLiteral("Customer A & Co") : QStringLiteral("Rent");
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qsizetype target_bytes = 200LL << 20;

  // Size the voucher count from a sample, then generate the whole reply.
  const auto utf16 = [](const QByteArray& utf8) {
    QStringEncoder to16(QStringEncoder::Utf16LE, QStringEncoder::Flag::Default);
    return QByteArray(to16.encode(QString::fromUtf8(utf8)));
  };
  const qsizetype sample = utf16(daybook_xml(make_vouchers(1000), QStringLiteral("Acme Traders"), true, true, false)).size();
  const int count = static_cast<int>(1000 * target_bytes / sample);
  QByteArray reply = utf16(daybook_xml(make_vouchers(count), QStringLiteral("Acme Traders"), true, true, false));
  const double reply_mb = reply.size() / 1048576.0;

  reset_peak();
  const long before_kb = status_kb("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  // As the client does: the bytes decoded and cleaned, then let go of.
  QString text = zel::tally::sanitize(zel::tally::decode_reply(reply));
  const double decoding = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  reply = QByteArray();
  const auto entries = zel::tally::parse_bank_entries(std::move(text), QStringLiteral("HDFC Bank"));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long peak_kb = status_kb("VmHWM");

  // The reply's bytes were resident before the measure began.
  const double peak_mb = (peak_kb - before_kb) / 1024.0 + reply_mb;
  std::printf("reply: %.1f MB of UTF-16 (%d vouchers)\n", reply_mb, count);
  std::printf("entries: %zu\n", entries.size());
  std::printf("decoding: %.3f s; decoding and parse: %.3f s\n", decoding, seconds);
  std::printf("peak memory of decoding and parse, reply bytes included: %.1f MB = %.2f x the reply (target < 3.5 x)\n",
              peak_mb, peak_mb / reply_mb);
  return peak_mb < 3.5 * reply_mb ? 0 : 1;
}

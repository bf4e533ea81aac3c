#pragma once
// A TallyPrime company for the posting tests: the sample company with its own
// bank vouchers replaced, and the configuration that talks to it.
#include <QDate>
#include <QString>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pipeline_fixtures.h"
#include "tests/support/fake_tally.h"
#include "zel/config/config.h"
#include "zel/statement/models.h"

namespace pipeline_fake_books {

using pipeline_fixtures::line;

// A voucher of HDFC Bank with one bank allocation and no banker's date:
// money in (from Sales) when `paise` is positive, out (to Rent) otherwise.
inline test_support::FakeVoucher bank_voucher(const QDate& date, const QString& number, long long paise,
                                              const QString& narration = {}) {
  test_support::FakeVoucher v;
  v.date = date;
  v.type = paise > 0 ? QStringLiteral("Receipt") : QStringLiteral("Payment");
  v.number = number;
  v.narration = narration;
  v.guid = QStringLiteral("guid-book-") + number;
  v.master_id = number;
  const QString plain = QStringLiteral("%1.%2").arg(std::llabs(paise) / 100).arg(std::llabs(paise) % 100, 2, 10, QChar(u'0'));
  const QString minus = u'-' + plain;
  const QString other = paise > 0 ? QStringLiteral("Sales") : QStringLiteral("Rent");
  v.party = other;
  const QString bank_amount = paise > 0 ? minus : plain;
  test_support::FakeLedgerLine party_line;
  party_line.ledger = other;
  party_line.amount = paise > 0 ? plain : minus;
  test_support::FakeBankAllocation allocation;
  allocation.amount = bank_amount;
  test_support::FakeLedgerLine bank_line;
  bank_line.ledger = QStringLiteral("HDFC Bank");
  bank_line.amount = bank_amount;
  bank_line.bank = {allocation};
  v.lines = {party_line, bank_line};
  return v;
}

// The sample scenario without its own vouchers in the first company.
inline test_support::FakeScenario empty_books() {
  auto s = test_support::sample_scenario();
  s.companies[0].vouchers.clear();
  return s;
}

// Receipts go to Sales and payments to Rent, both ledgers of the sample
// company; books without bank entries in the period may be posted to.
inline zel::config::Map config_for(const QString& tally_url) {
  zel::config::Map cfg = zel::config::DEFAULTS;
  cfg["tally"]["bank_ledger"] = "HDFC Bank";
  cfg["tally"]["company"] = "Acme Traders";
  cfg["tally"]["url"] = tally_url.toStdString();
  cfg["matching"]["allow_empty_books"] = true;
  cfg["new_vouchers"]["rules"] = zel::config::Map::parse(
      R"([{"match": ".", "ledger": "Sales", "direction": "in"}, {"match": ".", "ledger": "Rent", "direction": "out"}])");
  return cfg;
}

inline zel::config::Map config_for(const test_support::FakeTally& tally) { return config_for(tally.url()); }

inline QDate june_day(int i) { return QDate(2024, 6, 1).addDays(i / 6); }

// The i-th of a run of June 2024 lines, six a day in statement order; the
// callers keep amounts apart, so each line has at most one candidate voucher.
inline std::shared_ptr<zel::models::StatementTxn> june_line(int i, long long paise, const QString& narration) {
  const QString amount = QStringLiteral("%1.%2").arg(std::llabs(paise) / 100).arg(std::llabs(paise) % 100, 2, 10, QChar(u'0'));
  const QByteArray a = amount.toLatin1();
  return paise > 0 ? line(i + 1, june_day(i), narration, "0", a.constData())
                   : line(i + 1, june_day(i), narration, a.constData(), "0");
}

}  // namespace pipeline_fake_books

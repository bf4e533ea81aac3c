// The fake TallyPrime closing in the middle of an import and started again on
// the same port, as the fault journeys use it.
#include <gtest/gtest.h>

#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "zel/tally/client.h"
#include "zel/tally/imports.h"

using namespace zel::tally;
using test_support::FakeScenario;
using test_support::FakeTally;

namespace {

QStringList payments(int n) {
  QStringList out;
  for (int i = 0; i < n; ++i) {
    zel::models::StatementTxn t;
    t.date = QDate(2024, 4, 20).addDays(i);
    t.debit = zel::Decimal::from_text(QStringLiteral("%1.00").arg(100 + i));
    t.narration = QStringLiteral("PAYMENT %1").arg(i);
    out << new_voucher_xml(t, QStringLiteral("HDFC Bank"), QStringLiteral("Rent"), QStringLiteral("Payment"));
  }
  return out;
}

}  // namespace

TEST(FakeTallyRestart, ClosesMidImportKeepsWhatItTookAndListensAgainOnTheSamePort) {
  // The import reaching the count stops there, whether more messages follow or not.
  for (const int sent : {5, 3}) {
    SCOPED_TRACE(sent);
    FakeTally tally;
    const auto held = [&] { return tally.scenario().companies[0].vouchers.size(); };
    const std::size_t before = held();
    tally.update_scenario([&](FakeScenario& s) { s.import_faults.stop_at_vouchers = static_cast<int>(before) + 3; });
    const TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 5);

    // Three stored, no reply, then closed.
    EXPECT_THROW(client.import_xml(wrap_messages(client.company(), payments(sent))), TallyError);
    EXPECT_EQ(held(), before + 3);
    try {
      client.list_companies();
      ADD_FAILURE() << "a closed Tally answered";
    } catch (const TallyError& e) {
      EXPECT_EQ(e.reason(), QStringLiteral("closed")) << "refused, as by a closed TallyPrime";
    }

    // Started again: same port, same books, and the fault is used up.
    const int port = tally.port();
    tally.listen_again();
    EXPECT_EQ(tally.port(), port);
    EXPECT_EQ(client.list_companies(), QStringList({"Acme Traders", "Beta & Sons"}));
    EXPECT_EQ(held(), before + 3);
    EXPECT_EQ(client.import_xml(wrap_messages(client.company(), payments(2))).created, 2);
    EXPECT_EQ(held(), before + 5);
    tally.listen_again();  // already listening: nothing changes
    EXPECT_EQ(client.list_companies().size(), 2);
  }
}

/*
 * Checks what a session works out from its own fields and when the guard lets it post, using
 * sessions built in memory from fixture rows. Each test builds a session, changes a few public
 * fields and asks again, so the answers have to follow the fields as they stand at the call. The
 * session tests cover which rows are wanted, where the report and bank ledger come from, and which
 * ledgers would have to be created. The guard test pairs each state with the exact text the user
 * is shown, so rewording a refusal means changing it here too.
 */
#include <gtest/gtest.h>

#include "pipeline_fixtures.h"
#include "zel/pipeline/guard.h"
#include "zel/pipeline/session.h"

using namespace pipeline_fixtures;
using zel::pipeline::Session;
namespace rc = zel::reconcile;

namespace {

const QDate D(2024, 4, 5);

TEST(PipelineSession, WantedHonoursOnlyAndExcluded) {
  Session s = session({row(line(1, D, "A", "0", "10"), rc::NEW_VOUCHER), row(line(2, D, "B", "0", "20"), rc::NEW_VOUCHER)});
  const auto& r1 = s.recon->matches[0];
  const auto& r2 = s.recon->matches[1];
  EXPECT_TRUE(s.wanted(r1));
  s.only = std::set<int>{};
  EXPECT_FALSE(s.wanted(r1)) << "an empty only-set wants nothing";
  s.only = std::set<int>{1, 2};
  s.excluded = {2};
  EXPECT_TRUE(s.wanted(r1));
  EXPECT_FALSE(s.wanted(r2)) << "excluded wins over only";
}

TEST(PipelineSession, ReportAndBankLedgerComeFromFolderAndConfiguration) {
  Session s = session({}, QStringLiteral("/runs/stmt_20240405_101010"));
  EXPECT_EQ(s.report(), QStringLiteral("/runs/stmt_20240405_101010/reconciliation_report.xlsx"));
  EXPECT_EQ(s.bank_ledger(), QStringLiteral("HDFC Bank"));
  s.meta.bank_ledger = QStringLiteral("Other");
  EXPECT_EQ(s.bank_ledger(), QStringLiteral("HDFC Bank")) << "read from the configuration, not meta";
  s.cfg["tally"].erase("bank_ledger");
  EXPECT_EQ(s.bank_ledger(), QString());
}

TEST(PipelineSession, NewLedgersListsMissingLedgersOfPostableWantedRows) {
  Session s = session({
      row(line(1, D, "A", "0", "10"), rc::NEW_VOUCHER, "Sales"),               // in Tally
      row(line(2, D, "B", "0", "20"), rc::NEW_VOUCHER, "Consulting", "Income"),
      row(line(3, D, "C", "5", "0"), rc::NEW_VOUCHER, "Travel"),               // not posted
      row(line(4, D, "D", "6", "0"), rc::NEW_VOUCHER, ""),                     // no ledger
      row(line(5, D, "E", "7", "0"), rc::NEW_VOUCHER, "Printing"),             // excluded
      row(line(6, D, "F", "8", "0"), rc::MATCHED, "Matched Only"),             // not a new voucher
      row(line(7, D, "G", "0", "30"), rc::NEW_VOUCHER, "Consulting", "Fees"),  // later group wins
      row(line(8, D, "H", "9", "0"), rc::NEW_VOUCHER, "Sundry"),               // no group anywhere
      row(line(9, D, "I", "9", "0"), rc::NEW_VOUCHER, "Rent"),                 // group from a rule
  });
  s.recon->matches[2].post = false;
  s.excluded = {5};
  s.cfg["new_vouchers"]["rules"] = zel::config::Map::parse(R"([{"match": "rent", "ledger": "Rent", "group": "Indirect Expenses"}])");
  zel::tally::NameMap ledgers;
  ledgers.set(QStringLiteral("Sales"), QStringLiteral("Sales Accounts"));
  s.ledgers = ledgers;

  const auto got = s.new_ledgers();
  const std::vector<std::pair<QString, QString>> expected = {
      {"Consulting", "Fees"}, {"Sundry", "Suspense A/c"}, {"Rent", "Indirect Expenses"}};
  // Copied into a vector of pairs so that the comparison covers order as well as names and groups.
  const std::vector<std::pair<QString, QString>> listed(got.begin(), got.end());
  EXPECT_EQ(listed, expected);

  s.ledgers.reset();
  EXPECT_TRUE(s.new_ledgers().contains(QStringLiteral("Sales"))) << "unknown Tally ledgers count as missing";
  s.recon.reset();
  EXPECT_TRUE(s.new_ledgers().empty());
}

// The guard's tests in their order: the first refusal wins.
TEST(PipelineGuard, RefusesInItsOrder) {
  const auto base = [] {
    Session s = session({row(line(1, D, "A", "0", "10"), rc::NEW_VOUCHER, "Sales")});
    s.client.emplace();
    return s;
  };
  struct Case {
    const char* name;
    std::function<void(Session&)> change;
    QString reason;
  };
  const QString blocked_text = QStringLiteral(
      "No existing bank entries were read from Tally, so every bank line would become a new voucher. Fix the "
      "ledger/company - or, if the books really are empty for this bank, press 'Books are empty – continue' on the statement page.");
  // A case shows precedence only when it sets two refusals at once: preview, missing bank ledger
  // and blind read are each paired with `blocked` and must win over it.
  const std::vector<Case> cases = {
      {"ready", [](Session&) {}, QString()},
      {"no recon", [](Session& s) { s.recon.reset(); }, "Nothing to post - the statement was not reconciled."},
      {"preview and blocked",
       [](Session& s) {
         s.preview_only = true;
         s.blocked = true;
         // Two problems are given to show that only the first is quoted in the reason.
         s.problems = QStringList{"Tally is closed", "second"};
       },
       "These lines are not matched with Tally yet (Tally is closed). Connect Tally and choose the bank ledger, then "
       "open the statement again."},
      {"preview without problems", [](Session& s) { s.preview_only = true; },
       "These lines are not matched with Tally yet (Tally not reachable). Connect Tally and choose the bank ledger, "
       "then open the statement again."},
      {"no client", [](Session& s) { s.client.reset(); },
       "Posting needs a live Tally connection; XML files were written for manual import."},
      {"bank ledger missing",
       [](Session& s) {
         // An empty map means the ledgers were read and the bank's is not among them, unlike the
         // unset `ledgers` of the base session, which passes.
         s.ledgers = zel::tally::NameMap();
         s.blocked = true;
       },
       "Create the bank ledger 'HDFC Bank' in Tally first (under Bank Accounts, with its opening balance) or pick the "
       "correct one."},
      {"blind read",
       [](Session& s) {
         s.meta.read_blind = true;
         s.blocked = true;
         s.problems = QStringList{"Tally shows movement", "other"};
       },
       "Tally shows movement"},
      {"blocked", [](Session& s) { s.blocked = true; }, blocked_text},
      {"posted", [](Session& s) { s.posted = true; },
       "Already posted - analyse the statement again to see the new state."},
  };
  for (const Case& c : cases) {
    Session s = base();
    c.change(s);
    const auto [ok, reason] = zel::pipeline::can_post(s);
    // An empty reason stands for permission, so one field of the case gives both expected values.
    EXPECT_EQ(ok, c.reason.isEmpty()) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }

  Session unread = base();
  unread.cfg["tally"]["bank_ledger"] = "Whatever";
  EXPECT_TRUE(zel::pipeline::can_post(unread).first) << "ledgers not read: the bank ledger is not tested";
}

}  // namespace

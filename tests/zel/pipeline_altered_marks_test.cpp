// Korvane's vouchers altered in Tally: a mark damaged so that its key cannot
// be read, a mark copied onto a voucher of other figures, marks swapped. A
// reading without the posting register (a new computer, a register set aside,
// another data folder) finds such a voucher by its date and amount, so its
// line is not posted again, whether the statement is analysed afresh or was
// opened before the vouchers were altered.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "pipeline_fake_books.h"
#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "zel/pipeline/analyze.h"
#include "zel/pipeline/post.h"
#include "zel/tally/imports.h"

using namespace pipeline_fake_books;
using test_support::FakeScenario;
using test_support::FakeTally;
using test_support::FakeVoucher;
using zel::pipeline::Session;
namespace rc = zel::reconcile;

namespace {

constexpr int LINES = 7;
constexpr long long PAISE = 1200000;

class AlteredMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < LINES; ++i)
      st.txns.push_back(june_line(i, amount(i), QStringLiteral("NEFT PARTY %1").arg(i)));
    keys = zel::models::line_keys(st);
  }

  static long long amount(int i) { return (i % 2 ? 1 : -1) * (PAISE + 100LL * i); }

  Session analysed() {
    return zel::pipeline::analyze(QStringLiteral("june.pdf"), cfg, std::nullopt, dir.path(), [](const QString&) {}, st);
  }

  static Session& posted(Session& s) { return zel::pipeline::post(s, [](const QString&) {}); }

  int imports_sent() const {
    int n = 0;
    for (const auto& r : tally.requests()) n += r.text().contains(QStringLiteral("<TALLYREQUEST>Import Data"));
    return n;
  }

  std::vector<FakeVoucher> vouchers() const { return tally.scenario().companies[0].vouchers; }

  QString key(int i) const { return keys.value(st.txns[i].get()); }

  // Posts the lines of `only` (all when empty) and checks that Tally took them.
  void post_lines(const std::set<int>& only = {}) {
    Session s = analysed();
    if (!only.empty()) s.only = only;
    posted(s);
    ASSERT_EQ(s.confirmed.size(), only.empty() ? std::size_t(LINES) : only.size());
  }

  // A fresh analysis and one made before the vouchers were altered post
  // nothing: every line has its voucher in Tally.
  void nothing_is_posted_again(Session& stale) {
    Session fresh = analysed();
    for (const auto& m : fresh.recon->matches) EXPECT_NE(m.status, rc::NEW_VOUCHER) << m.txn->idx;
    tally.clear_requests();
    posted(fresh);
    posted(stale);
    EXPECT_EQ(imports_sent(), 0);
    EXPECT_EQ(vouchers().size(), std::size_t(LINES));
  }

  FakeTally tally{empty_books()};
  QTemporaryDir dir;
  zel::config::Map cfg = config_for(tally);
  zel::models::Statement st;
  zel::models::LineKeys keys;
};

// The mark's key is the ten characters after "[ZEL:".
TEST_F(AlteredMarks, AVoucherWhoseMarkCannotBeReadIsAPossibleDuplicate) {
  struct Case {
    const char* what;
    std::function<QString(QString narration, const QString& key)> damage;
  };
  const Case cases[] = {
      {"its closing bracket removed", [](QString n, const QString&) { return n.chopped(1); }},
      {"its key in lower case", [](QString n, const QString& key) { return n.replace(key, key.toLower()); }},
      {"the narration in lower case", [](QString n, const QString&) { return n.toLower(); }},
      {"the narration cut inside the mark", [](QString n, const QString&) { return n.chopped(6); }},
      {"a blank added", [](QString n, const QString& key) { return n.replace(key, key.left(4) + u' ' + key.mid(4)); }},
      {"a digit lost", [](QString n, const QString& key) { return n.replace(key, key.left(9)); }},
      {"a byte-order mark inside",
       [](QString n, const QString& key) { return n.replace(key, key.left(5) + QChar(0xFEFF) + key.mid(5)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tally.set_scenario(empty_books());
    Session stale = analysed();  // opened before the posting
    post_lines();
    tally.update_scenario([&](FakeScenario& sc) {
      for (FakeVoucher& v : sc.companies[0].vouchers) {
        const QSet<QString> marked = zel::tally::marked_keys(v.narration);
        ASSERT_EQ(marked.size(), 1);
        v.narration = c.damage(v.narration, *marked.begin());
        ASSERT_TRUE(zel::tally::marked_keys(v.narration).isEmpty()) << v.narration;
      }
    });
    nothing_is_posted_again(stale);
    for (const auto& m : stale.recon->matches)
      EXPECT_TRUE(m.reason.startsWith(QStringLiteral("NOT POSTED - possible duplicate: Tally already has "))) << m.reason;
  }
}

// The last line's voucher is made in Tally from the first line's: copied,
// mark and all, and given the last line's date and amount, or the last line's
// own voucher has the first line's mark put in place of its own; or the first
// two lines' vouchers have their marks swapped. Each such voucher stands for
// the line whose figures it has.
TEST_F(AlteredMarks, AVoucherCarryingAnotherLinesMarkStandsForTheLineItFits) {
  struct Case {
    const char* what;
    std::set<int> posted;  // the lines posted before (all when empty)
    std::function<void(std::vector<FakeVoucher>&)> alter;
  };
  const int last = LINES - 1;
  const Case cases[] = {
      {"copied with another line's figures", {1, 2, 3, 4, 5, 6},
       [&](std::vector<FakeVoucher>& v) {
         FakeVoucher copy = bank_voucher(st.txns[last]->date, QStringLiteral("77"), amount(last), v[0].narration);
         copy.lines[1].bank[0].bankers_date = copy.date;
         v.push_back(copy);
       }},
      {"another line's mark in place of its own", {},
       [&](std::vector<FakeVoucher>& v) {
         v[last].narration.replace(key(last), key(0));
       }},
      {"marks swapped", {},
       [&](std::vector<FakeVoucher>& v) {
         v[0].narration.replace(key(0), key(1));
         v[1].narration.replace(key(1), key(0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tally.set_scenario(empty_books());
    Session stale = analysed();  // opened before the posting
    post_lines(c.posted);
    tally.update_scenario([&](FakeScenario& sc) { c.alter(sc.companies[0].vouchers); });
    ASSERT_EQ(vouchers().size(), std::size_t(LINES));
    nothing_is_posted_again(stale);
    for (const auto& m : stale.recon->matches) EXPECT_TRUE(m.reason.startsWith(QStringLiteral("NOT POSTED - "))) << m.reason;
  }
}

}  // namespace

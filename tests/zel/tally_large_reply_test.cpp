// Large Day Book replies: one that holds no voucher ends the fallback over the
// request styles, and the bank entries of a UTF-8 reply read a piece at a time
// are the entries, and the faults, of the reply read whole.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "zel/tally/client.h"
#include "zel/tally/daybook.h"

using namespace zel::tally;
using test_support::FakeScenario;
using test_support::FakeTally;
using test_support::StyleAnswer;

namespace {

const QDate APR_1(2024, 4, 1);
const QDate JUN_30(2024, 6, 30);

QStringList styles_sent(const FakeTally& tally, const TallyClient& client) {
  QStringList names;
  for (const auto& r : tally.requests())
    for (const auto& m : TallyClient::METHODS)
      if (r.text() == m.build(client, APR_1, JUN_30)) names << m.name;
  return names;
}

// Receipts through HDFC Bank, a rupee sign in each narration, enough of them
// that their UTF-8 reply is read in more than one piece.
FakeScenario many_vouchers(int count) {
  FakeScenario books = test_support::sample_scenario();
  auto& vouchers = books.companies[0].vouchers;
  vouchers.clear();
  for (int i = 0; i < count; ++i) {
    test_support::FakeVoucher v;
    v.date = APR_1.addDays(i % 90);
    v.type = QStringLiteral("Receipt");
    v.number = QString::number(i + 1);
    v.guid = QStringLiteral("guid-%1").arg(i);
    v.master_id = QString::number(1000 + i);
    v.narration = QStringLiteral("Being \u20b9%1 received for invoice %2 by NEFT").arg(100 + i).arg(i);
    const QString amount = QStringLiteral("%1.00").arg(100 + i);
    v.lines = {{QStringLiteral("Sales"), amount, {}}, {QStringLiteral("HDFC Bank"), u'-' + amount, {{QString::number(i), {}, u'-' + amount}}}};
    vouchers.push_back(std::move(v));
  }
  return books;
}

// What a test compares of an entry.
QStringList described(const Entries& entries) {
  QStringList out;
  for (const auto& e : entries)
    out << QStringList{e->date.toString(Qt::ISODate), e->amount.to_string(), e->direction, e->narration, e->guid,
                       e->vch_no, e->bankers_date ? e->bankers_date->toString(Qt::ISODate) : QString()}
               .join(u'|');
  return out;
}

}  // namespace

// A reply of well over what any Day Book without vouchers takes (a
// well-formed empty list, or nothing, followed by megabytes of blanks) is no
// list of the period's vouchers: no other style is asked to send as much
// again, and the user is told what Tally answered.
TEST(LargeReplies, AReplyThatHoldsNoVoucherEndsTheFallbackAtItsFirstStyle) {
  struct Case {
    const char* name;
    std::optional<StyleAnswer> answer;  // none: the books, which hold no voucher of the period
  };
  for (const Case& c : {Case{"an empty list padded with blanks", std::nullopt}, Case{"blanks alone", StyleAnswer::EmptyBody}}) {
    SCOPED_TRACE(c.name);
    FakeScenario books = test_support::sample_scenario();
    books.companies[0].vouchers.clear();
    books.all_styles = c.answer;
    FakeTally tally(books);
    test_support::Misbehaviour padded;
    padded.stream_filler = qsizetype(20) << 20;
    tally.misbehave(padded);
    for (const bool entries : {false, true}) {
      tally.clear_requests();
      TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 30);
      try {
        if (entries)
          client.fetch_bank_entries(APR_1, JUN_30, QStringLiteral("HDFC Bank"));
        else
          client.fetch_vouchers(APR_1, JUN_30);
        ADD_FAILURE() << "a large reply without vouchers was taken for the books";
      } catch (const TallyError& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("no_vouchers"));
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Tally answered with 20 MB that hold no voucher")))
            << e.message().toStdString();
      }
      EXPECT_EQ(styles_sent(tally, client), QStringList{QStringLiteral("daybook_prime")});
    }
  }
}

// A UTF-8 reply of about ten megabytes is read in pieces: its entries are
// those of the reply read whole, and a fault anywhere in it is the fault the
// whole reply shows.
TEST(LargeReplies, AUtf8ReplyReadInPiecesGivesTheEntriesAndFaultsOfTheWholeReply) {
  FakeTally tally(many_vouchers(7000));
  TallyClient whole(tally.url(), QStringLiteral("Acme Traders"), 60);
  QString reply = whole.fetch_vouchers(APR_1, JUN_30);
  ASSERT_GT(reply.toUtf8().size(), qsizetype(9) << 20);
  const Entries expected = read_bank_entries(reply, QStringLiteral("HDFC Bank"));
  ASSERT_EQ(expected.size(), 7000u);
  TallyClient pieces(tally.url(), QStringLiteral("Acme Traders"), 60);
  EXPECT_EQ(described(pieces.fetch_bank_entries(APR_1, JUN_30, QStringLiteral("HDFC Bank"))), described(expected));
  EXPECT_EQ(pieces.method(), QStringLiteral("daybook_prime"));

  struct Fault {
    const char* name;
    std::function<void(FakeTally&)> make;
  };
  const Fault faults[] = {
      {"mismatched end tags", [](FakeTally& t) { t.update_scenario([](FakeScenario& s) { s.all_styles = StyleAnswer::MismatchedEnds; }); }},
      {"CDATA holding an end tag", [](FakeTally& t) { t.update_scenario([](FakeScenario& s) { s.all_styles = StyleAnswer::CdataEnds; }); }},
      {"cut mid voucher", [](FakeTally& t) {
         test_support::Misbehaviour cut;
         cut.cut_mid_voucher = true;
         t.misbehave(cut);
       }},
      {"Tally's error envelope", [](FakeTally& t) { t.update_scenario([](FakeScenario& s) { s.all_styles = StyleAnswer::LineError; }); }},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    tally.behave();
    tally.update_scenario([](FakeScenario& s) { s.all_styles.reset(); });
    f.make(tally);
    QString whole_fault, pieces_fault;
    try {
      TallyClient(tally.url(), QStringLiteral("Acme Traders"), 60).fetch_vouchers(APR_1, JUN_30);
    } catch (const TallyError& e) {
      whole_fault = e.reason() + u':' + e.message();
    }
    try {
      TallyClient(tally.url(), QStringLiteral("Acme Traders"), 60)
          .fetch_bank_entries(APR_1, JUN_30, QStringLiteral("HDFC Bank"));
    } catch (const TallyError& e) {
      pieces_fault = e.reason() + u':' + e.message();
    }
    EXPECT_FALSE(whole_fault.isEmpty());
    EXPECT_EQ(pieces_fault, whole_fault);
  }
}

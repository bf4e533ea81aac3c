// TallyPrime answers Korvane's check before posting with a reply far larger
// than the configured limit: Korvane stops reading it, posts nothing and says
// what happened and what to do. Once Tally answers as before, every line goes
// in once and the posting register holds each.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "app/installation/paths.h"
#include "app/opening/opening.h"
#include "tests/app/journey_reading_fixture.h"
#include "zel/tally/endpoint.h"

namespace {

const QByteArray JUNE =
    "Date,Narration,Withdrawal,Deposit,Balance\n"
    "02/06/2024,ATM WDL MG ROAD,10000.00,,40000.00\n"
    "03/06/2024,NEFT CUSTOMER GOPAL,,7500.00,47500.00\n"
    "04/06/2024,UPI RENT JUNE,12000.00,,35500.00\n";

class LargeReplyJourney : public ReadingJourney {
 protected:
  // The books hold a voucher of no line, so they are not empty.
  void SetUp() override {
    books({pipeline_fake_books::bank_voucher(QDate(2024, 5, 20), "1", 123400, QStringLiteral("Interest"))});
  }
};

}  // namespace

TEST_F(LargeReplyJourney, AReplyOverTheLimitPostsNothingAndSaysWhatToDo) {
  // The user lowered the limit in the settings file the program shipped.
  QFile shipped(app::paths::shipped_config());
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  const QByteArray shipped_text = shipped.readAll();
  write_home("config.shipped.sha256", QCryptographicHash::hash(shipped_text, QCryptographicHash::Sha256).toHex());
  write_home("config.yaml", QByteArray(shipped_text).replace("max_reply_mb: 512", "max_reply_mb: 1"));
  auto& w = start_day();
  prompts.then(QStringList{write("june.csv", JUNE)}).then(choose_bank_ledger);
  w.opening().open_pdf();
  ASSERT_TRUE(w.document().session());
  map_direction(w, "in", "Sales");
  map_direction(w, "out", "Rent");
  ASSERT_EQ(postable(w), 3);
  ASSERT_EQ(w.document().session()->client->reply_limit(), 1);

  test_support::Misbehaviour huge;
  huge.stream_filler = qsizetype(3) << 20;
  tally.misbehave(huge);
  prompts.then(QMessageBox::Ok);
  w.posting().do_post();
  ASSERT_FALSE(prompts.seen().empty());
  const QString told = prompts.seen().back().text;
  EXPECT_TRUE(told.contains(zel::endpoint::too_large_text(1))) << told.toStdString();
  EXPECT_EQ(tally_vouchers(), 1);
  EXPECT_TRUE(registered().empty());

  tally.behave();
  const auto shown = w.document().session();
  post_all(w);
  expect_each_once(shown->statement, 3);
  EXPECT_EQ(registered().size(), 3u);
}

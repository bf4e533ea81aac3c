// The word that Tally is not answering counts from the last byte received: a
// large reply still arriving, a piece at a time, is no silence.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "app/posting/posting_stall.h"
#include "app/widgets/overlay.h"
#include "tests/support/manual_clock.h"
#include "zel/tally/endpoint.h"

TEST(StallWatch, CountsFromTheLastByteOfTheReplyReceived) {
  ManualClock clock;
  QWidget window;
  app::widgets::Busy busy(&window);
  auto requests = std::make_shared<zel::endpoint::RequestWatch>();
  app::posting::StallWatch watch;
  watch.begin(busy, requests);
  ++requests->begun;  // a request waits for its reply
  // What the overlay says of Tally's silence; empty while it says nothing.
  const auto said = [&] { return busy.stall->isHidden() ? QString() : busy.stall_text->text(); };

  // Its reply comes a piece a second for twelve seconds.
  for (int second = 1; second <= 12; ++second) {
    requests->received += 65536;
    clock.advance(1000);
    EXPECT_EQ(said(), QString()) << second << " s";
  }
  // Then nothing more comes: the word is due five seconds after the last piece.
  clock.advance(4000);
  EXPECT_EQ(said(), QString());
  clock.advance(1000);
  EXPECT_TRUE(said().startsWith(QStringLiteral("Tally is not answering: no reply for 0:05."))) << said().toStdString();
  // A byte more, and the word goes.
  ++requests->received;
  clock.advance(1000);
  EXPECT_EQ(said(), QString());
  watch.end();
}

/*
 * Checks how active time is accumulated from ticks and inputs, how a summary rounds it, and how
 * memory figures are rounded. Moments are set relative to the start of the Usage object, so long
 * sessions need no waiting.
 */
#include <gtest/gtest.h>

#include "app/diag/diag.h"
#include "app/diag/usage.h"

using namespace app::diag;

TEST(DiagUsage, WithoutInputTheFirstIdleSecondsStillCount) {
  Usage u;
  const double start = u.start;
  for (int minute = 1; minute <= 8; ++minute) u.tick(start + 60 * minute);
  // Ticks at 60..300 s count; from 360 s on more than 300 s have passed since start.
  EXPECT_DOUBLE_EQ(u.active, 300.0);
}

TEST(DiagUsage, AnInputAtMostIdleSecondsBeforeATickCountsTheWholeStep) {
  struct Case {
    double input_before_tick;
    double added;
  } cases[] = {{299, 1000}, {300, 1000}, {301, 0}};
  for (const auto& c : cases) {
    Usage u;
    const double tick = u.start + 1000;
    // The limit of 300 s is inclusive and the step is all or nothing: 300 s adds the full 1000,
    // 301 s adds none of it.
    u.last_input = tick - c.input_before_tick;
    u.tick(tick);
    EXPECT_DOUBLE_EQ(u.active, c.added) << c.input_before_tick;
  }
}

TEST(DiagUsage, TickWithoutAMomentUsesTheCurrentTime) {
  Usage u;
  // Zero means the current time, so only the tiny real step since construction is added.
  u.tick(0);
  EXPECT_GE(u.active, 0.0);
  EXPECT_LT(u.active, 5.0);
  u.touch();
  EXPECT_NEAR(u.last_input, now_s(), 1.0);
}

TEST(DiagUsage, SummaryRoundsTimesHalfToEvenAndKeepsTheCounters) {
  Usage u;
  u.pdfs = 2;
  u.pages = 14;
  u.ok = 1;
  u.failed = 1;
  u.rows = 120;
  u.posted = 7;
  u.ocr_s = 2.5;
  u.active = 3.5;  // the tick inside summary adds at most microseconds: still rounds to 4
  const auto s = u.summary();
  std::vector<std::string> keys;
  for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"session_s", "active_s", "pdfs", "pages", "ok", "failed", "rows", "posted",
                                            "ocr_s"}));
  EXPECT_EQ(s["session_s"], 0);
  EXPECT_EQ(s["active_s"], 4);
  // 2.5 becomes 2, the even neighbour; rounding halves up would give 3.
  EXPECT_EQ(s["ocr_s"], 2);
  EXPECT_EQ(s["pdfs"], 2);
  EXPECT_EQ(s["pages"], 14);
  EXPECT_EQ(s["rows"], 120);
  EXPECT_EQ(s["posted"], 7);
  const auto again = u.summary();
  EXPECT_EQ(again["pdfs"], 2);
  // Each summary ticks again, so the active time may grow between two calls but not shrink.
  EXPECT_GE(again["active_s"].get<long long>(), s["active_s"].get<long long>());
}

TEST(DiagUsage, MegabytesHaveOneDecimalWithHalvesToEven) {
  EXPECT_DOUBLE_EQ(megabytes(1048576), 1.0);
  // 12.5 tenths is a tie and goes to the even 12.
  EXPECT_DOUBLE_EQ(megabytes(1048576 + 262144), 1.2);  // 1.25
  EXPECT_DOUBLE_EQ(megabytes(1048576 + 524288), 1.5);
  EXPECT_DOUBLE_EQ(megabytes(1048576 * 3 + 393216), 3.4);  // 3.375
  EXPECT_DOUBLE_EQ(megabytes(0), 0.0);
}

TEST(DiagUsage, ProcessMemoryComesFromTheSystem) {
  const double mb = memory_mb();
  EXPECT_GT(mb, 1.0);
  EXPECT_LT(mb, 100000.0);
  // Holds only if the value was already rounded to one decimal.
  EXPECT_DOUBLE_EQ(mb, std::nearbyint(mb * 10) / 10);
}

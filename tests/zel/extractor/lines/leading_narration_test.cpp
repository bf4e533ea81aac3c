#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/lines/leading_narration.h"

namespace zel::extractor {
namespace {

using Cells = std::vector<std::pair<const char*, const char*>>;

std::shared_ptr<RowRecord> row(const char* kind, Cells cells, double top, double bottom) {
  auto r = std::make_shared<RowRecord>();
  r->kind = QString::fromLatin1(kind);
  for (const auto& [key, value] : cells) {
    r->cells[key] = value;
    r->text += QString::fromUtf8(value) + QLatin1Char(' ');
  }
  r->text = r->text.trimmed();
  r->box = models::Box{28, top, 560, bottom};
  return r;
}

// A day's heading, then its first line: a narration line, the amounts, the
// narration's end; then where the second line's first narration line and
// its amounts stand.
struct Case {
  const char* name;
  bool day_heading;     // the date alone on its line, else printed beside a narration
  double second_top;    // of the second line's first narration line
  bool opens_the_next;  // that narration line is the second line's
};

TEST(LeadingNarration, ALineAboveTheAmountsOpensThemOnlyWhereClearlyNearerAndTheDayHeadingShowsTheLayout) {
  const Case cases[] = {
      {"a blank between lines, the amounts halfway down", true, 62, true},
      {"evenly spaced lines", true, 44, false},
      {"no date alone on a line", false, 62, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::shared_ptr<RowRecord>> rows = {
        c.day_heading ? row("new", {{"date", "01 May"}}, 0, 9)
                      : row("new", {{"date", "01 May"}, {"narration", "DAY OPENS"}}, 0, 9),
        row("cont", {{"narration", "POS/1234/FUEL"}}, 20, 30),
        row("cont", {{"amount", "100.00"}, {"balance", "900.00"}}, 26, 38),
        row("cont", {{"narration", "STATION 23"}}, 32, 42),
        row("cont", {{"narration", "TO INTL. POS MRK"}}, c.second_top, c.second_top + 10),
        row("new", {{"amount", "4.00"}, {"balance", "896.00"}}, c.second_top + 12, c.second_top + 24),
    };
    _mark_leading_narrations(rows);
    EXPECT_FALSE(rows[3]->lead);
    EXPECT_EQ(rows[4]->lead, c.opens_the_next);
  }
}

}  // namespace
}  // namespace zel::extractor

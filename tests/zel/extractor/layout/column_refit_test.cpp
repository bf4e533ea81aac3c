// The columns of an earlier page fitted to a scanned page without a heading
// that pictures the table at another size and place.
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/layout/column_refit.h"

namespace zel::extractor {
namespace {

Column cut(const char* name, double left, double right) { return {QLatin1String(name), 0, 0, {}, left, right}; }

// Date, narration, withdrawal, deposit and balance, as a heading set them.
std::vector<Column> columns() {
  return {cut("date", OPEN_LEFT, 80), cut("narration", 80, 300), cut("debit", 300, 400), cut("credit", 400, 480),
          cut("balance", 480, OPEN_RIGHT)};
}

// A row printed under those columns, every x pictured at scale * x + shift.
Line row(int day, bool deposit, double top, double scale, double shift) {
  const auto at = [&](const QString& text, double x0, double x1) {
    return Word{text, scale * x0 + shift, scale * x1 + shift, top, top + 8 * scale};
  };
  const QString date = QStringLiteral("%1/05/2024").arg(day, 2, 10, QLatin1Char('0'));
  return {at(date, 30, 75), at(QStringLiteral("UPI/CR"), 85, 120),
          deposit ? at(QStringLiteral("1,200.00"), 440, 475) : at(QStringLiteral("300.00"), 370, 395),
          at(QStringLiteral("12,345.67"), 520, 560)};
}

std::vector<Line> page(double scale, double shift, int rows = 8) {
  std::vector<Line> out;
  for (int i = 0; i < rows; ++i) out.push_back(row(i + 1, i % 3 == 0, 100 + 14 * i, scale, shift));
  return out;
}

TEST(ColumnRefit, ColumnsFollowAPagePicturedAtAnotherSizeAndPlace) {
  // The page as the columns were found on it, and one too short to tell by: nothing moves.
  EXPECT_EQ(_refit_columns(columns(), page(1.0, 0)), columns());
  EXPECT_EQ(_refit_columns(columns(), page(0.8, 60, 2)), columns());

  // Pictured at four fifths, further right: the cuts go where the page put its cells.
  const std::vector<Column> fitted = _refit_columns(columns(), page(0.8, 60));
  ASSERT_EQ(fitted.size(), columns().size());
  EXPECT_EQ(fitted.front().left, OPEN_LEFT);
  EXPECT_EQ(fitted.back().right, OPEN_RIGHT);
  for (const Line& line : page(0.8, 60)) {
    const auto column_of = [&](const Word& w) {
      for (const Column& c : fitted)
        if (c.left <= w.xc() && w.xc() < c.right) return c.name;
      return QString();
    };
    EXPECT_EQ(column_of(line[0]), QStringLiteral("date"));
    EXPECT_EQ(column_of(line[1]), QStringLiteral("narration"));
    const bool withdrawal = line[2].text == QLatin1String("300.00");
    EXPECT_EQ(column_of(line[2]), withdrawal ? QStringLiteral("debit") : QStringLiteral("credit"));
    EXPECT_EQ(column_of(line[3]), QStringLiteral("balance"));
  }
}

}  // namespace
}  // namespace zel::extractor

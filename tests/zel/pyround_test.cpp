#include <gtest/gtest.h>

#include <QFile>

#include <bit>
#include <cmath>
#include <cstdint>

#include "tests/support/test_data.h"
#include "zel/errors.h"
#include "zel/pycompat/pyround.h"

using namespace zel;

namespace {

double from_bits(const QByteArray& hex) { return std::bit_cast<double>(hex.toULongLong(nullptr, 16)); }

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace

TEST(PyRound, KnownValues) {
  EXPECT_EQ(pyround::round_half_even(2.675, 2), 2.67);  // stored just below the tie
  EXPECT_EQ(pyround::round_half_even(0.125, 2), 0.12);  // an exact tie goes to even
  EXPECT_EQ(pyround::round_half_even(0.375, 2), 0.38);
  EXPECT_EQ(pyround::round_half_even(2.5), 2.0);
  EXPECT_EQ(pyround::round_half_even(3.5), 4.0);
  EXPECT_EQ(pyround::round_half_even(1250.0, -2), 1200.0);
  EXPECT_EQ(pyround::round_half_even(1350.0, -2), 1400.0);
  EXPECT_TRUE(std::signbit(pyround::round_half_even(-0.004, 2)));
  EXPECT_EQ(pyround::round_half_even(1.5e-323, 323), 1e-323);  // denormal results read back
  EXPECT_THROW(pyround::round_half_even(1.7976931348623157e308, -308), ValueError);
}

// Every row is python3's round() of the same double (tools/gen_pyround_tables.py).
TEST(PyRound, MatchesPythonTable) {
  QFile file(fixtures::test_data(QStringLiteral("pyround/round_cases.tsv")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  int rows = 0;
  while (!file.atEnd()) {
    const QList<QByteArray> cols = file.readLine().trimmed().split('\t');
    ASSERT_EQ(cols.size(), 3);
    const double x = from_bits(cols[0]);
    const std::string label = cols.join(' ').toStdString();
    ++rows;
    if (cols[2] == "overflow") {
      EXPECT_THROW(pyround::round_half_even(x, cols[1].toInt()), ValueError) << label;
      continue;
    }
    const double expected = from_bits(cols[2]);
    const double got = cols[1] == "none" ? pyround::round_half_even(x) : pyround::round_half_even(x, cols[1].toInt());
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(got)) << label;
    else if (cols[1] == "none")
      EXPECT_EQ(got, expected) << label;  // Python gives an int here, so the sign of zero is not kept
    else
      EXPECT_EQ(bits_of(got), bits_of(expected)) << label;
  }
  EXPECT_GT(rows, 0);  // the table was found and read
}

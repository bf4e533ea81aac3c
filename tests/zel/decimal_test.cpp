#include <gtest/gtest.h>

#include <unordered_map>

#include "zel/decimal.h"
#include "zel/errors.h"

using zel::Decimal;

namespace {

Decimal d(const char* text) { return Decimal::from_text(QString::fromUtf8(text)); }

}  // namespace

TEST(Decimal, KeepsScaleInText) {
  EXPECT_EQ(d("1500.00").to_string(), QStringLiteral("1500.00"));
  EXPECT_EQ(Decimal().to_string(), QStringLiteral("0"));
  EXPECT_EQ(Decimal(1500).to_string(), QStringLiteral("1500"));
  EXPECT_EQ(Decimal(-7).to_std_string(), "-7");
  EXPECT_EQ(d("1E+3").to_string(), QStringLiteral("1E+3"));
  EXPECT_EQ(d("0.0000001").to_string(), QStringLiteral("1E-7"));
  EXPECT_EQ(d("0E-8").to_string(), QStringLiteral("0E-8"));
  EXPECT_EQ(d("-0").to_string(), QStringLiteral("-0"));
}

TEST(Decimal, RejectsWhatPythonRejects) {
  for (const char* bad : {"", "  ", "NaN", "Infinity", "-inf", "1e", ".", "1 2", "abc", "1.2.3", "0x10"})
    EXPECT_FALSE(Decimal::parse(std::string_view(bad))) << bad;
  EXPECT_THROW(Decimal::from_text(u"12a"), zel::ValueError);
  // 29 significant digits do not fit.
  EXPECT_FALSE(Decimal::parse(std::string_view("1500.0000000000000000000000000")));
  EXPECT_TRUE(Decimal::parse(std::string_view("00000000000000000000000000001500.000000000000000000000000")));
}

TEST(Decimal, ValueEqualityIgnoresScaleAndZeroSign) {
  EXPECT_EQ(d("1500.00"), Decimal(1500));
  EXPECT_EQ(d("-0"), Decimal());
  EXPECT_EQ(d("1500.00").hash(), Decimal(1500).hash());
  EXPECT_LT(d("-1.5"), d("-1.49"));
  std::unordered_map<Decimal, int> totals;
  totals[d("10.0")] += 1;
  totals[d("10")] += 1;
  totals[d("1E+1")] += 1;
  EXPECT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[Decimal(10)], 3);
}

TEST(Decimal, ArithmeticKeepsSmallerExponent) {
  EXPECT_EQ((d("1.50") + d("2.5")).to_string(), QStringLiteral("4.00"));
  EXPECT_EQ((d("1.00") - Decimal(1)).to_string(), QStringLiteral("0.00"));
  EXPECT_EQ((d("0E-40") + Decimal(1)).to_string(), QStringLiteral("1.000000000000000000000000000"));
  EXPECT_EQ((d("5E+27") * 2).to_string(), QStringLiteral("1.0E+28"));
  EXPECT_EQ((d("-1.5") * 0).to_string(), QStringLiteral("-0.0"));
  EXPECT_THROW(d("1E+20") + d("1E-20"), zel::ValueError);
  EXPECT_THROW(d("9999999999999999999999999999") * 11, zel::ValueError);
}

TEST(Decimal, QuantizeAndFixed) {
  EXPECT_EQ(d("2.675").quantize(-2).to_string(), QStringLiteral("2.68"));
  EXPECT_EQ(d("2.665").quantize(-2).to_string(), QStringLiteral("2.66"));
  EXPECT_EQ(d("2.665").quantize(-2, Decimal::Rounding::HalfUp).to_string(), QStringLiteral("2.67"));
  EXPECT_THROW(Decimal(1).quantize(-28), zel::ValueError);
  EXPECT_EQ(d("1234567.891").fixed(2, true), QStringLiteral("1,234,567.89"));
  EXPECT_EQ(d("-0.001").fixed(2), QStringLiteral("-0.00"));
  EXPECT_EQ(Decimal().fixed(2, true, true), QStringLiteral("+0.00"));
}

TEST(Decimal, DoublesThroughShortestText) {
  EXPECT_EQ(Decimal::from_double(0.1).to_string(), QStringLiteral("0.1"));
  EXPECT_EQ(Decimal::from_double(1e22).to_string(), QStringLiteral("1E+22"));
  EXPECT_EQ(Decimal::from_double(100.0).to_string(), QStringLiteral("100.0"));
  EXPECT_EQ(Decimal::from_double(1.5e-05).to_string(), QStringLiteral("0.000015"));
  EXPECT_THROW(Decimal::from_double(std::numeric_limits<double>::quiet_NaN()), zel::ValueError);
  EXPECT_EQ(d("0.1").to_double(), 0.1);
}

/*
 * Checks that a decimal number type gives the same digits, scale and refusals as Python's decimal
 * module with 28 significant digits. The first tests use literals; the table tests send rows of a
 * tab-separated file of Python results through for_rows, which picks them by operation name.
 * Results are mostly compared as text, because equality of values ignores scale and would accept
 * 1500 for 1500.00. Where an operation may be refused, outcome turns the ValueError into the word
 * the table holds, so a row can expect either a number or a refusal.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

#include "tests/support/qt_print.h"
#include "tests/support/test_data.h"
#include "zel/decimal/decimal.h"
#include "zel/errors.h"

using zel::Decimal;

namespace {

// Must be the same word as in the table, since it is compared with the expected column.
const QString kError = QStringLiteral("ERROR");

// One table row split at its tabs. The line number starts at 1 and counts comment lines too, so it
// fits what an editor shows.
struct Row {
  int line;
  QStringList fields;  // operation, operands..., expected
};

// Undoes the escapes that let a field hold tabs, line ends and characters outside Latin-1 in a
// file split at tabs and newlines. The fields must hold whole escapes, as an unfinished one is not
// checked for.
QString unescape(const QString& field) {
  QString out;
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] != u'\\') {
      out += field[i];
      continue;
    }
    const QChar kind = field[++i];
    if (kind == u't') {
      out += u'\t';
    } else if (kind == u'n') {
      out += u'\n';
    } else if (kind == u'r') {
      out += u'\r';
    } else if (kind == u'\\') {
      out += u'\\';
    } else {
      const qsizetype width = kind == u'u' ? 4 : 8;
      const char32_t code = field.mid(i + 1, width).toUInt(nullptr, 16);
      out += QString::fromUcs4(&code, 1);
      i += width;
    }
  }
  return out;
}

// Reads the table on first use and keeps it for the other tests. A file that cannot be opened
// gives an empty list, which for_rows then reports as a failure.
const std::vector<Row>& rows() {
  static const std::vector<Row> all = [] {
    std::vector<Row> read;
    QFile file(fixtures::test_data(QStringLiteral("decimal/cases.tsv")));
    if (!file.open(QIODevice::ReadOnly)) return read;
    int line = 0;
    while (!file.atEnd()) {
      // Cuts off the newline, so the last line of the file needs one too or it loses its final
      // character.
      const QString text = QString::fromLatin1(file.readLine()).chopped(1);
      ++line;
      if (!text.startsWith(u'#')) read.push_back({line, text.split(u'\t')});
    }
    return read;
  }();
  return all;
}

// Runs `check` on every row of `operation`, reporting the table line of each failure.
void for_rows(const char* operation, const std::function<void(const QStringList&)>& check) {
  int seen = 0;
  for (const Row& row : rows()) {
    if (row.fields[0] != QLatin1String(operation)) continue;
    ++seen;
    SCOPED_TRACE(testing::Message() << "cases.tsv line " << row.line << ": " << row.fields.join(u' ').toStdString());
    check(row.fields);
  }
  // Without this a misspelt operation or a missing table would run no checks and pass.
  ASSERT_GT(seen, 0) << "no rows for " << operation;
}

Decimal d(const QString& text) { return Decimal::from_text(text); }
Decimal d(const char* text) { return Decimal::from_text(QString::fromUtf8(text)); }

// The result text, or "ERROR" when the operation raises ValueError.
QString outcome(const std::function<Decimal()>& operation) {
  try {
    return operation().to_string();
  } catch (const zel::ValueError&) {
    return kError;
  }
}

double from_hex(const QString& text) {
  // Python's float.hex: [-]0x<hex>p<exp> or [-]inf; from_chars takes it without sign and prefix.
  const std::string s = text.toStdString();
  const bool negative = s[0] == '-';
  const std::size_t prefix = s.find('x');
  // For "-0x1.8p+1" the x is at 2, so parsing starts at 3 with "1.8p+1", which is 3.0, and the
  // sign makes it -3.0. "-inf" has no x and starts at 1. Negating at the end also keeps the sign
  // of -0.0.
  const std::size_t start = prefix != std::string::npos ? prefix + 1 : (negative ? 1 : 0);
  double value = 0;
  std::from_chars(s.data() + start, s.data() + s.size(), value, std::chars_format::hex);
  return negative ? -value : value;
}

}  // namespace

TEST(Decimal, KeepsScaleInText) {
  EXPECT_EQ(d("1500.00").to_string(), QStringLiteral("1500.00"));
  EXPECT_EQ(Decimal().to_string(), QStringLiteral("0"));
  EXPECT_EQ(Decimal(1500).to_string(), QStringLiteral("1500"));
  EXPECT_EQ(Decimal(-7).to_std_string(), "-7");
  EXPECT_EQ(d("1E+3").to_string(), QStringLiteral("1E+3"));
  // As in Python, the text changes to exponent form once the first digit lies beyond the sixth
  // decimal place, or when the exponent is above zero, as in 1E+3.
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
  // Leading zeros are not significant, so this longer text still fits.
  EXPECT_TRUE(Decimal::parse(std::string_view("00000000000000000000000000001500.000000000000000000000000")));
}

TEST(Decimal, ValueEqualityIgnoresScaleAndZeroSign) {
  EXPECT_EQ(d("1500.00"), Decimal(1500));
  EXPECT_EQ(d("-0"), Decimal());
  // Equal values must hash alike whatever their scale, or 10.0, 10 and 1E+1 would land in separate
  // entries of the map below.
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
  // The exponent -40 would need 41 digits, so the sum is padded only as far as 28 digits allow: a
  // 1 and 27 zeros.
  EXPECT_EQ((d("0E-40") + Decimal(1)).to_string(), QStringLiteral("1.000000000000000000000000000"));
  // The coefficient becomes 10 with the exponent still 27, which is written as 1.0E+28 and not
  // shortened to 1E+28.
  EXPECT_EQ((d("5E+27") * 2).to_string(), QStringLiteral("1.0E+28"));
  EXPECT_EQ((d("-1.5") * 0).to_string(), QStringLiteral("-0.0"));
  // The exact sum needs 41 digits. An operation that would lose digits is refused and not rounded;
  // the product below would need 30.
  EXPECT_THROW(d("1E+20") + d("1E-20"), zel::ValueError);
  EXPECT_THROW(d("9999999999999999999999999999") * 11, zel::ValueError);
}

TEST(Decimal, QuantizeAndFixed) {
  // The default sends a tie to the even digit: 267.5 becomes 268 and 266.5 becomes 266. HalfUp
  // takes 266.5 to 267.
  EXPECT_EQ(d("2.675").quantize(-2).to_string(), QStringLiteral("2.68"));
  EXPECT_EQ(d("2.665").quantize(-2).to_string(), QStringLiteral("2.66"));
  EXPECT_EQ(d("2.665").quantize(-2, Decimal::Rounding::HalfUp).to_string(), QStringLiteral("2.67"));
  // One with 28 decimal places has 29 digits, one too many.
  EXPECT_THROW(Decimal(1).quantize(-28), zel::ValueError);
  EXPECT_EQ(d("1234567.891").fixed(2, true), QStringLiteral("1,234,567.89"));
  // A value rounded to zero keeps its minus sign.
  EXPECT_EQ(d("-0.001").fixed(2), QStringLiteral("-0.00"));
  EXPECT_EQ(Decimal().fixed(2, true, true), QStringLiteral("+0.00"));
  // Written out in full these would take gigabytes; a tiny value still rounds.
  EXPECT_EQ(d("1E+9998").fixed(2).size(), 9999 + 3);
  EXPECT_THROW(d("1.5E+999999999").fixed(2, true), zel::ValueError);
  EXPECT_THROW(d("15000004E80100000").fixed(0), zel::ValueError);
  EXPECT_EQ(d("1E-999999999").fixed(2), QStringLiteral("0.00"));
}

TEST(Decimal, DoublesThroughShortestText) {
  // The conversion goes through the shortest text that reads back as the same double, so 0.1 does
  // not drag in its binary error. The text is Python's, hence 100.0 with its one decimal.
  EXPECT_EQ(Decimal::from_double(0.1).to_string(), QStringLiteral("0.1"));
  EXPECT_EQ(Decimal::from_double(1e22).to_string(), QStringLiteral("1E+22"));
  EXPECT_EQ(Decimal::from_double(100.0).to_string(), QStringLiteral("100.0"));
  EXPECT_EQ(Decimal::from_double(1.5e-05).to_string(), QStringLiteral("0.000015"));
  EXPECT_THROW(Decimal::from_double(std::numeric_limits<double>::quiet_NaN()), zel::ValueError);
  EXPECT_EQ(d("0.1").to_double(), 0.1);
}

// The tables below hold Python decimal results made by tools/gen_decimal_tables.py.

TEST(DecimalTable, Parse) {
  for_rows("parse", [](const QStringList& f) {
    const QString text = unescape(f[1]);
    const auto parsed = Decimal::parse(QStringView(text));
    EXPECT_EQ(parsed ? parsed->to_string() : kError, f[2]);
    const QByteArray utf8 = text.toUtf8();
    // Passing the length keeps a zero byte inside the text from cutting it short. Both overloads
    // must agree on each row.
    const auto from_utf8 = Decimal::parse(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    EXPECT_EQ(from_utf8 ? from_utf8->to_string() : kError, f[2]);
    if (!parsed) {
      EXPECT_THROW(Decimal::from_text(text), zel::ValueError);
    }
  });
}

TEST(DecimalTable, AddAndSubtract) {
  for_rows("add", [](const QStringList& f) { EXPECT_EQ(outcome([&] { return d(f[1]) + d(f[2]); }), f[3]); });
  for_rows("sub", [](const QStringList& f) {
    EXPECT_EQ(outcome([&] { return d(f[1]) - d(f[2]); }), f[3]);
    // The compound operator is checked against the same row so that it cannot drift from the plain
    // one.
    EXPECT_EQ(outcome([&] {
                Decimal total = d(f[1]);
                total -= d(f[2]);
                return total;
              }),
              f[3]);
  });
}

TEST(DecimalTable, NegateAndAbs) {
  for_rows("neg", [](const QStringList& f) { EXPECT_EQ((-d(f[1])).to_string(), f[2]); });
  for_rows("abs", [](const QStringList& f) { EXPECT_EQ(d(f[1]).abs().to_string(), f[2]); });
}

TEST(DecimalTable, MultiplyByInteger) {
  for_rows("mul", [](const QStringList& f) {
    const long long factor = f[2].toLongLong();
    EXPECT_EQ(outcome([&] { return d(f[1]) * factor; }), f[3]);
  });
}

TEST(DecimalTable, CompareAndHash) {
  for_rows("cmp", [](const QStringList& f) {
    const Decimal a = d(f[1]), b = d(f[2]);
    const int expected = f[3].toInt();
    const auto order = a <=> b;
    // The result of <=> is not an integer, so it is mapped to the -1, 0 or 1 that the table holds.
    EXPECT_EQ(order < 0 ? -1 : (order > 0 ? 1 : 0), expected);
    EXPECT_EQ(a == b, expected == 0);
    EXPECT_EQ(b < a, expected > 0);
    if (expected == 0) {
      EXPECT_EQ(std::hash<Decimal>{}(a), std::hash<Decimal>{}(b));
    }
  });
}

TEST(DecimalTable, Quantize) {
  for_rows("quantize", [](const QStringList& f) {
    // A row with any word other than HalfUp is run as HalfEven.
    const auto rounding = f[3] == QLatin1String("HalfUp") ? Decimal::Rounding::HalfUp : Decimal::Rounding::HalfEven;
    EXPECT_EQ(outcome([&] { return d(f[1]).quantize(f[2].toInt(), rounding); }), f[4]);
  });
}

TEST(DecimalTable, FixedFormats) {
  for_rows("fixed", [](const QStringList& f) {
    // The columns are the number, the decimal places, a flag for thousands commas, a flag for a
    // leading plus, and the expected text.
    EXPECT_EQ(d(f[1]).fixed(f[2].toInt(), f[3] == u'1', f[4] == u'1'), f[5]);
  });
}

TEST(DecimalTable, FromDouble) {
  for_rows("from_double", [](const QStringList& f) {
    // Hex text gives the exact double that Python had, with no decimal reading in between that
    // could round.
    EXPECT_EQ(Decimal::from_double(from_hex(f[1])).to_string(), f[2]);
  });
}

TEST(DecimalTable, ToDouble) {
  for_rows("to_double", [](const QStringList& f) {
    const double expected = from_hex(f[2]);
    const double actual = d(f[1]).to_double();
    // Compares the bits, because == would take -0.0 for 0.0.
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0) << actual << " vs " << expected;
  });
}

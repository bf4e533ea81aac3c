// The reader's progress lines: their exact form, a broken display, and no
// work at all while nobody listens.
#include <gtest/gtest.h>

#include <QMetaType>
#include <stdexcept>

#include "tests/support/qt_print.h"
#include "zel/extractor/basics/events.h"

namespace {

// A field whose conversion to text is counted, to see whether _ev built a line.
struct CountedField {
  int* conversions = nullptr;
};

}  // namespace

Q_DECLARE_METATYPE(CountedField)

namespace zel::extractor {
namespace {

TEST(ProgressEvents, LinesAreTheKindAndItsFieldsJoinedByBars) {
  QStringList got;
  EVENTS::set([&got](const QString& line) { got << line; });
  _ev(QStringLiteral("step"), 2);
  _ev(QStringLiteral("page"), 3, 10, QStringLiteral("ocr"));
  _ev(QStringLiteral("count"), 0, 4, QStringLiteral("Reading scanned pages (OCR)"));
  _ev(QStringLiteral("total"), 12);
  EVENTS::clear();
  _ev(QStringLiteral("step"), 3);
  EXPECT_EQ(got, (QStringList{"§step|2", "§page|3|10|ocr", "§count|0|4|Reading scanned pages (OCR)", "§total|12"}));
}

TEST(ProgressEvents, WithoutACallbackNothingIsConverted) {
  QMetaType::registerConverter<CountedField, QString>([](const CountedField& f) {
    ++*f.conversions;
    return QStringLiteral("x");
  });
  int conversions = 0;
  _ev(QStringLiteral("pass"), CountedField{&conversions});
  EXPECT_EQ(conversions, 0);

  QStringList got;
  EVENTS::set([&got](const QString& line) { got << line; });
  _ev(QStringLiteral("pass"), CountedField{&conversions});
  EVENTS::clear();
  EXPECT_EQ(conversions, 1);
  EXPECT_EQ(got, QStringList{"§pass|x"});
}

TEST(ProgressEvents, ACallbackThatThrowsLosesOnlyItsEvent) {
  int calls = 0;
  EVENTS::set([&calls](const QString&) {
    ++calls;
    throw std::runtime_error("display gone");
  });
  EXPECT_NO_THROW(_ev(QStringLiteral("step"), 2));
  EXPECT_NO_THROW(_ev(QStringLiteral("step"), 3));
  EVENTS::clear();
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace zel::extractor

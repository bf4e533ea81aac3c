/*
 * Runs a table of raw narrations through _ocr_narr_clean and compares each result with the exact
 * text expected, with unchanged rows marking where a repair must stop.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/lines/narration_clean.h"

namespace zel::extractor {
namespace {

// Near-miss pairs pin each limit: "PAY'1234567" gains a colon but five digits after the quote do
// not, and "NEFT123456 12345 6789" loses just its first space.
TEST(OcrNarrationClean, RepairsTypicalOcrMarks) {
  const std::pair<const char*, const char*> cases[] = {
      {"|NEFT-ABCD123", "NEFT-ABCD123"},
      {"[NEE uTian", "NEE uTian"},
      {"—_UPI/1234", "UPI/1234"},
      {" | x", "x"},
      {"_abc", "abc"},
      {"|||", "|||"},
      {"|é", "|é"},
      {"", ""},
      {"UPI/123456 789/SHOP", "UPI/123456789/SHOP"},
      {"NEFTN620212 34/X", "NEFTN62021234/X"},
      {"X/1234567 89", "X/123456789"},
      {"NEFT 123456 78", "NEFT 123456 78"},
      {"IMPS/123456 12345678901/X", "IMPS/123456 12345678901/X"},
      {"ab123456 1", "ab123456 1"},
      {"NEFT123456 12345 6789", "NEFT12345612345 6789"},
      {":1234567 8 end", "1234567 8 end"},
      {"PAY'1234567", "PAY:1234567"},
      {"PAY'12345", "PAY'12345"},
      {"XPAY'1234567", "XPAY'1234567"},
      {"UP!/123", "UPI/123"},
      {"ABC!", "ABCI"},
      {"SH!V", "SHIV"},
      {"Hi!", "Hi!"},
      {"A!b", "A!b"},
      {"UP1/12", "UPI/12"},
      {"UPl/12", "UPI/12"},
      {"UP|/12", "UPI/12"},
      {"UPII/1", "UPI/1"},
      {"UP11/1", "UPI/1"},
      {"UP111/1", "UP111/1"},
      {"SUP1/1", "SUP1/1"},
  };
  // Both sides decode as UTF-8 because rows hold "—" and "é"; EXPECT_EQ lets later rows run after
  // a failure, and the input names the failing one.
  for (const auto& [in, out] : cases) EXPECT_EQ(_ocr_narr_clean(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

}  // namespace
}  // namespace zel::extractor

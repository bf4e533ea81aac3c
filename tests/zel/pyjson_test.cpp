/*
 * Checks JSON text and float text against what Python gives for the same values. The two
 * table-driven tests load their rows through read_data, which returns an empty array when the file
 * cannot be opened, so each asserts that data arrived before it loops; without that a lost table
 * would pass with no row checked. The remaining tests spell out their expectations by hand for
 * non-finite numbers, the canonical form and bad input.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <bit>
#include <cmath>
#include <limits>

#include "tests/support/test_data.h"
#include "zel/errors.h"
#include "zel/pycompat/pyjson.h"

using namespace zel;
using Json = nlohmann::ordered_json;

namespace {

QByteArray read_data(const char* name) {
  QFile file(fixtures::test_data(QStringLiteral("pyjson/")) + QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Only keys present in the case are copied, so an absent one leaves the default of Options in
// force.
pyjson::Options options_from(const Json& wanted) {
  pyjson::Options options;
  if (wanted.contains("indent")) options.indent = wanted["indent"].get<int>();
  if (wanted.contains("ensure_ascii")) options.ensure_ascii = wanted["ensure_ascii"].get<bool>();
  if (wanted.contains("sort_keys")) options.sort_keys = wanted["sort_keys"].get<bool>();
  if (wanted.contains("separators"))
    options.separators = std::make_pair(wanted["separators"][0].get<std::string>(), wanted["separators"][1].get<std::string>());
  return options;
}

}  // namespace

// Every case is python3's json.dumps of the same value (tools/gen_pyjson_tables.py).
TEST(PyJson, MatchesPythonLayouts) {
  const QByteArray data = read_data("dumps_cases.json");
  ASSERT_FALSE(data.isEmpty());
  const Json cases = Json::parse(data.constData(), data.constData() + data.size());
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    // The input is JSON text held inside the JSON table, hence the second parse. The ordered type
    // keeps its keys in written order, which the expected text relies on when keys are not sorted.
    const Json input = Json::parse(c["input"].get<std::string>());
    EXPECT_EQ(pyjson::dumps(input, options_from(c["options"])), c["expected"].get<std::string>())
        << c["input"].get<std::string>() << " with " << c["options"].dump();
  }
}

TEST(PyJson, FloatReprMatchesPython) {
  const QByteArray data = read_data("float_repr.tsv");
  ASSERT_FALSE(data.isEmpty());
  for (const QByteArray& line : data.split('\n')) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> cols = line.split('\t');
    // The first column is the bit pattern of the double in hexadecimal, so the tested value is
    // exact and owes nothing to a decimal parser.
    const double x = std::bit_cast<double>(cols[0].toULongLong(nullptr, 16));
    EXPECT_EQ(pyjson::float_repr(x), cols[1].toStdString()) << cols[0].toStdString();
  }
}

TEST(PyJson, NonFiniteNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const Json value = Json::array({std::nan(""), inf, -inf});
  EXPECT_EQ(pyjson::dumps(value), "[NaN, Infinity, -Infinity]");
  // float_repr spells these values -inf and nan, unlike the -Infinity and NaN that dumps writes.
  EXPECT_EQ(pyjson::float_repr(-inf), "-inf");
  EXPECT_EQ(pyjson::float_repr(std::nan("")), "nan");
}

TEST(PyJson, CanonicalForm) {
  Json payload;
  payload["t"] = "pwreset";
  payload["machine"] = "m\u00e9-1";
  payload["nonce"] = "";
  EXPECT_EQ(pyjson::canonical(payload), "{\"machine\":\"m\u00e9-1\",\"nonce\":\"\",\"t\":\"pwreset\"}");
  EXPECT_EQ(pyjson::canonical(payload, true), "{\"machine\":\"m\\u00e9-1\",\"nonce\":\"\",\"t\":\"pwreset\"}");
}

// The stray ff byte gives one replacement character; the cut-off sequence e2 82 gives two, one for
// each byte. A binary value has no JSON form and raises.
TEST(PyJson, BadInput) {
  // Bytes that are not UTF-8 become U+FFFD instead of breaking the text.
  EXPECT_EQ(pyjson::dumps(Json(std::string("a\xff" "b\xe2\x82"))), "\"a\\ufffdb\\ufffd\\ufffd\"");
  EXPECT_THROW(pyjson::dumps(Json::binary({1, 2})), ValueError);
}

/*
 * Checks the YAML reader and writer from both ends: how a bare word is typed, how whole documents
 * are parsed or refused, and how dumped documents look and read back. The tests lean on each
 * other's subject, since a text is dumped correctly only if resolve_plain() would not give it
 * another type when parse() meets it again. Parsed values are compared as ordered JSON, so type
 * and key order count as well as content.
 */
#include "zel/pycompat/yaml.h"

#include <gtest/gtest.h>

#include <cmath>

#include "zel/errors.h"

using json = nlohmann::ordered_json;

namespace {

struct PlainCase {
  const char* text;
  json expected;
};

TEST(YamlResolve, PlainScalarsKeepTheirYaml11Meaning) {
  // Rows worth working through: "017" is octal, 1*8+7 = 15, while "08" has no octal reading and
  // stays text. "1:30" is base 60, 1*60+30 = 90. "1e5" has no point and stays text, unlike
  // "1.0e+3". The twenty-digit number is beyond a signed 64-bit integer and is expected as a
  // double.
  const PlainCase cases[] = {
      {"yes", true},        {"No", false},         {"on", true},          {"OFF", false},
      {"True", true},       {"FALSE", false},      {"y", "y"},            {"n", "n"},
      {"yEs", "yEs"},       {"~", nullptr},        {"null", nullptr},     {"NULL", nullptr},
      {"", nullptr},        {"15", 15},            {"-12", -12},          {"+5", 5},
      {"017", 15},          {"0x1F", 31},          {"0b101", 5},          {"1_000", 1000},
      {"1:30", 90},         {"0", 0},              {"08", "08"},          {"1.5", 1.5},
      {"1.", 1.0},          {".5", 0.5},           {"-2.25", -2.25},      {"1.0e+3", 1000.0},
      {"1e5", "1e5"},       {"2024-01-01", "2024-01-01"},                 {"Suspense A/c", "Suspense A/c"},
      {"12345678901234567890", 12345678901234567890.0},
  };
  for (const PlainCase& c : cases) {
    const json got = zel::yaml::resolve_plain(c.text);
    EXPECT_EQ(got, c.expected) << c.text;
    // The JSON library treats 1 and 1.0 as equal, so the value check alone would let an integer
    // pass for a float.
    EXPECT_EQ(got.type(), c.expected.type()) << c.text;
  }
  EXPECT_TRUE(std::isinf(zel::yaml::resolve_plain("-.inf").get<double>()));
  // NaN equals nothing, itself included, so it cannot be a row of the table above.
  EXPECT_TRUE(std::isnan(zel::yaml::resolve_plain(".NaN").get<double>()));
}

TEST(YamlParse, ClosedQuotesEndTheirValueWhereverTheFileEnds) {
  // The first row ends without a line feed, right after the closing quote. In the fourth, the
  // doubled quote at the line's end is one literal quote, so the value goes on and the line break
  // folds into a space. In the last, a quote inside a plain value opens nothing.
  const std::pair<QByteArray, const char*> cases[] = {
      {"b: \"closed\"", "closed"},
      {"b: \"a \\\" quote\"\n", "a \" quote"},
      {"b: 'it''s'\n", "it's"},
      {"b: 'ends with ''\n  over lines'\n", "ends with ' over lines"},
      {"b: plain \"quote\n", "plain \"quote"},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(zel::yaml::parse(text, "/data/config.yaml")["b"], value) << text.constData();
}

TEST(YamlParse, QuotedScalarsStayTexts) {
  // Quotes and the !!str tag both switch off the typing of plain words: "15" stays text under b
  // and e, while the bare yes under c becomes true.
  const json doc = zel::yaml::parse("a: 'yes'\nb: \"15\"\nc: yes\nd:\ne: !!str 15\nf: [1, 'x']\n", "t.yaml");
  EXPECT_EQ(doc["a"], "yes");
  EXPECT_EQ(doc["b"], "15");
  EXPECT_EQ(doc["c"], true);
  EXPECT_TRUE(doc["d"].is_null());
  EXPECT_EQ(doc["e"], "15");
  EXPECT_EQ(doc["f"], json::parse(R"([1, "x"])"));
}

TEST(YamlParse, KeepsKeyOrderAndReadsAnEmptyDocumentAsNull) {
  const json doc = zel::yaml::parse("zeta: 1\nalpha: 2\nmid: 3\n", "t.yaml");
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
  EXPECT_TRUE(zel::yaml::parse("", "t.yaml").is_null());
  EXPECT_TRUE(zel::yaml::parse("# only a comment\n", "t.yaml").is_null());
}

TEST(YamlParse, ErrorsNameTheSourceAndLine) {
  struct Case {
    QByteArray text;
    QString line;
  };
  // The row with NUL bytes gives its length, 13, because a plain C string would end at the first
  // NUL. Columns count from 1, so the quote in `b: "unclosed` stands at column 4. In the alias row
  // each level holds ten of the one before: 10 for a, 100 for b, up to ten million for g.
  const Case cases[] = {
      {"a: 1\nb: [1, 2\nc: 3\n", ""},
      {"a: 1\nb:\n  - x\n   y: 2\n", "line 4"},
      {"a: 1\nb: \xff\xfe\n", "line 2"},
      {"a: 1\n---\nb: 2\n", "line"},
      {"a: !custom 1\n", "line 1"},
      // Not UTF-8: a sequence cut off at a line's end, NUL bytes (which the YAML
      // reader would take for UTF-16 or UTF-32), an escape of half a surrogate pair.
      {"a: caf\xc3\nb: 2\n", "line 1"},
      {QByteArray("a: 1\nb\0: \0\0\0\n", 13), "line 2"},
      {"a: 1\nb: \"\\uD800\"\n", "line 2"},
      // A stray comma at document level: the YAML reader would report empty
      // documents without end.
      {",x\n", "line 1"},
      {"[a, b]\n,\n", "line"},
      // A closing quote missing at the end of the file: the YAML reader would
      // take the rest of the file into the value.
      {"a: 1\nb: \"unclosed\nc: 3\n", "line 2, column 4: the quoted value that starts here has no closing \""},
      {"a: 1\nb: 'unclosed\nc: 3\n", "line 2, column 4: the quoted value that starts here has no closing '"},
      // Aliases that repeat what they name without end, and a map in a map a
      // thousand deep.
      {"a: &a [x, x, x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
       "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\nd: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]\n"
       "e: &e [*d, *d, *d, *d, *d, *d, *d, *d, *d, *d]\nf: &f [*e, *e, *e, *e, *e, *e, *e, *e, *e, *e]\n"
       "g: [*f, *f, *f, *f, *f, *f, *f, *f, *f, *f]\n",
       "line"},
      {QByteArray(1000, '[') + QByteArray(1000, ']') + "\n", "line"},
  };
  for (const Case& c : cases) {
    try {
      zel::yaml::parse(c.text, "/data/config.yaml");
      // Reached only if parse() returns. The failure is recorded and the loop goes on to the next
      // row; an exception of another type is not caught here and ends the test.
      ADD_FAILURE() << c.text.constData();
    } catch (const zel::ValueError& e) {
      EXPECT_TRUE(e.message().startsWith("/data/config.yaml")) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(c.line)) << e.message().toStdString();
    }
  }
}

TEST(YamlDump, TextsThatWouldChangeMeaningAreQuotedAndReadBack) {
  const char* texts[] = {"yes", "No", "on", "123", "017", "1.5", "", " lead", "trail ", "a: b", "a #b", "# x",
                         "- x", "-", "? x", ": x", "end:", "it's", "line\nbreak", "tab\tin", "bell\a", "₹ खाता",
                         "2024-01-01", "null", "~", "ACME\\ CORP", "{x}", "[x]", "@home", "%d", "`x`", "*a", "&a",
                         "!x", "|x", ">x", "'q'", "\"dq\"", "---", "...", "<<", "=", "a,b", "x\\.y"};
  for (const char* text : texts) {
    json doc = json::object();
    // The text serves as key and as value, so the quoting is tried in both places.
    doc[text] = text;
    const QByteArray out = zel::yaml::dump(doc);
    const json back = zel::yaml::parse(out, "dump");
    // An unquoted 123 would come back as a number and differ from the text, so this comparison
    // notices a missing quote.
    EXPECT_EQ(back, doc) << out.constData();
  }
}

TEST(YamlDump, BlockLayout) {
  const json doc = json::parse(R"({"rules": [
      {"match": "ACME\\ CORP", "keyword": "ACME CORP", "ledger": "₹ Acme", "skip": false, "n": 3, "f": 2.0},
      {"match": "yes", "tags": ["a", ["b", "c"]], "sub": {"x": null, "y": {}}, "empty": []}],
    "other": {}})");
  // List dashes stand at the indent of their key, and a list within a list starts on its parent's
  // dash line. Empty lists and maps keep the bracket form, as block style cannot write them. 2.0
  // keeps its point so that it reads back as a float.
  const QByteArray expected =
      "rules:\n"
      "- match: ACME\\ CORP\n"
      "  keyword: ACME CORP\n"
      "  ledger: ₹ Acme\n"
      "  skip: false\n"
      "  n: 3\n"
      "  f: 2.0\n"
      "- match: 'yes'\n"
      "  tags:\n"
      "  - a\n"
      "  - - b\n"
      "    - c\n"
      "  sub:\n"
      "    x: null\n"
      "    y: {}\n"
      "  empty: []\n"
      "other: {}\n";
  EXPECT_EQ(zel::yaml::dump(doc), expected);
  EXPECT_EQ(zel::yaml::parse(expected, "dump"), doc);
  EXPECT_EQ(zel::yaml::dump(json::parse(R"({"rules": []})")), QByteArray("rules: []\n"));
}

}  // namespace

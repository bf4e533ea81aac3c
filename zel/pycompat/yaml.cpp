/*
 * Turns YAML text into ordered JSON values and writes such values back as block-style YAML;
 * yaml-cpp does the parsing, while the code here decides what each scalar means. Reading runs in a
 * fixed order: the bytes are checked for UTF-8, a second document is looked for, the node tree is
 * loaded, and Converter walks it, sending plain scalars to resolve_plain and keeping quoted ones
 * as text. Writing walks the JSON recursively, and plain_allowed asks resolve_plain whether an
 * unquoted text would read back as another type. Both directions therefore rest on the same
 * patterns, and changing one of them also changes what gets quoted.
 */
#include "zel/pycompat/yaml.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "zel/errors.h"

namespace zel::yaml {

using json = nlohmann::ordered_json;

namespace {

// Patterns of the YAML 1.1 implicit types, as the common YAML readers resolve
// them (a float needs a dot; sexagesimal numbers and underscores are allowed).
const QRegularExpression& int_re() {
  // The last alternative takes base-60 numbers such as 1:30, whose later parts run from 0 to 59.
  // 089 matches nothing here, because 8 and 9 are not octal digits and a longer decimal may not
  // begin with 0, so it stays text.
  static const QRegularExpression re(QStringLiteral(
      "^(?:[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(?:0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+"
      "|[-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+)$"));
  return re;
}

const QRegularExpression& float_re() {
  // An exponent needs its sign: 1.5e+3 is a number, 1.5e3 stays text. The form that begins with a
  // dot takes no sign, so .5 is a number and -.5 is text.
  static const QRegularExpression re(QStringLiteral(
      "^(?:[-+]?(?:[0-9][0-9_]*)\\.[0-9_]*(?:[eE][-+][0-9]+)?|\\.[0-9][0-9_]*(?:[eE][-+][0-9]+)?"
      "|[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\\.[0-9_]*|[-+]?\\.(?:inf|Inf|INF)|\\.(?:nan|NaN|NAN))$"));
  return re;
}

// Dates and times stay texts when read, but are quoted when written so that no
// YAML reader turns them into timestamps.
const QRegularExpression& timestamp_re() {
  // There is no end anchor, so a date followed by a time, as in 2024-01-15 10:30, is caught as
  // well.
  static const QRegularExpression re(QStringLiteral("^[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}"));
  return re;
}

bool is_null_word(const QString& s) {
  return s.isEmpty() || s == u"~" || s == u"null" || s == u"Null" || s == u"NULL";
}

std::optional<bool> bool_word(const QString& s) {
  // Only these spellings count: yEs, y and n stay texts.
  static const QStringList yes = {"yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"};
  static const QStringList no = {"no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"};
  if (yes.contains(s)) return true;
  if (no.contains(s)) return false;
  return std::nullopt;
}

// Whole number from its digits in `base`, or nothing when it leaves 64 bits.
std::optional<long long> digits_value(const QString& digits, int base) {
  // The conversion also fails on an empty text. The limit applies to the digits without their
  // sign, so -9223372036854775808 counts as too large too.
  bool ok = false;
  const qulonglong magnitude = digits.toULongLong(&ok, base);
  if (!ok || magnitude > qulonglong(std::numeric_limits<long long>::max())) return std::nullopt;
  return static_cast<long long>(magnitude);
}

double sexagesimal(const QString& text) {
  double value = 0;
  // Each step moves the sum up one base-60 place: 1:30:15 goes 1, 90, 5415. The last part may
  // carry a fraction.
  for (const QString& part : text.split(u':')) value = value * 60 + part.toDouble();
  return value;
}

json resolve_int(QString text) {
  // Underscores and the sign must go first, because the tests below look for 0b, 0x or 0 at the
  // very front: -0x1F becomes sign -1 and 0x1F, which gives -31.
  text.remove(u'_');
  int sign = 1;
  if (text.startsWith(u'-') || text.startsWith(u'+')) {
    if (text.startsWith(u'-')) sign = -1;
    text.remove(0, 1);
  }
  std::optional<long long> value;
  if (text.contains(u':')) {
    const double v = sexagesimal(text);
    if (v < 9.0e18) value = static_cast<long long>(v);
  } else if (text.startsWith(QStringLiteral("0b"))) {
    value = digits_value(text.mid(2), 2);
  } else if (text.startsWith(QStringLiteral("0x"))) {
    value = digits_value(text.mid(2), 16);
  } else if (text.size() > 1 && text.startsWith(u'0')) {
    // Octal is tried only after 0b and 0x, which begin with 0 as well: 017 gives 1*8 + 7 = 15. A
    // lone 0 goes to the decimal branch, since cutting its first digit would leave nothing to
    // read.
    value = digits_value(text.mid(1), 8);
  } else {
    value = digits_value(text, 10);
  }
  if (value) return sign * *value;
  return sign * text.toDouble();  // beyond 64 bits: kept as the nearest number
}

json resolve_float(QString text) {
  text.remove(u'_');
  const QString lower = text.toLower();
  if (lower.endsWith(QStringLiteral(".inf")))
    return lower.startsWith(u'-') ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (lower == QStringLiteral(".nan")) return std::numeric_limits<double>::quiet_NaN();
  // The sign is set aside and applied to the finished sum. Left on the first part of -1:30.5 it
  // would give -60 + 30.5 = -29.5 instead of -90.5.
  double sign = 1;
  if (text.startsWith(u'-') || text.startsWith(u'+')) {
    if (text.startsWith(u'-')) sign = -1;
    text.remove(0, 1);
  }
  if (text.contains(u':')) return sign * sexagesimal(text);
  if (text.endsWith(u'.')) text += u'0';
  if (text.startsWith(u'.')) text.prepend(u'0');
  return sign * text.toDouble();
}

QString where(const QString& source, const YAML::Mark& mark) {
  // A null mark means the position is unknown, so only the source is named. yaml-cpp counts lines
  // and columns from 0, hence the added 1.
  if (mark.is_null()) return source;
  return QStringLiteral("%1, line %2, column %3").arg(source).arg(mark.line + 1).arg(mark.column + 1);
}

bool valid_utf8(const std::string& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() returns a lazy object, and storing it as a QString is what runs the decoding;
  // hasError() tells nothing before that. With the Stateless flag a sequence cut off at the end is
  // an error too, rather than being held back for more input.
  const QString decoded = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return !decoder.hasError();
}

// Notes where documents start and ignores the rest.
struct DocumentStarts final : YAML::EventHandler {
  std::vector<YAML::Mark> starts;
  void OnDocumentStart(const YAML::Mark& mark) override { starts.push_back(mark); }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

// Where a second document starts, if the text holds one. The documents are
// walked one at a time and never past the second: a stray "," at document
// level makes the YAML reader report empty documents without end.
std::optional<YAML::Mark> second_document(const std::string& text) {
  std::istringstream in(text);
  YAML::Parser parser(in);
  DocumentStarts seen;
  // The condition does the work: each call sends one document's events to `seen` and returns false
  // once the input is used up.
  for (int i = 0; i < 2 && parser.HandleNextDocument(seen); ++i) {
  }
  if (seen.starts.size() < 2) return std::nullopt;
  return seen.starts[1];
}

// A quoted scalar that starts at `pos` (on its opening quote) ends before the
// text does. The YAML reader takes one whose closing quote is missing at the
// end of the file for a value running to the end, swallowing every line after
// it; the YAML standard refuses it.
bool quote_closed(const std::string& text, std::size_t pos) {
  const char quote = text[pos];
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    // Within double quotes a backslash takes the next character with it, so \" does not close the
    // text. Within single quotes a backslash is an ordinary character.
    if (quote == '"' && text[i] == '\\') {
      ++i;
    } else if (text[i] == quote) {
      if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
        ++i;  // '' is a quote within the text
        continue;
      }
      return true;
    }
  }
  return false;
}

// Builds the JSON value from the loaded nodes. It holds references, so the source name and the
// text must outlive it, and `nodes` runs on from call to call, so each document needs a Converter
// of its own.
struct Converter {
  const QString& source;
  const std::string& document;
  long nodes = 0;

  // An escape such as "\uD800" decodes to bytes that are no UTF-8 text.
  const std::string& checked_text(const YAML::Node& node, const std::string& text) {
    if (!valid_utf8(text))
      throw ValueError(QStringLiteral("%1: the value is not UTF-8 text").arg(where(source, node.Mark())));
    return text;
  }

  json scalar(const YAML::Node& node) {
    // yaml-cpp tags a plain scalar "?" and a quoted or block one "!". The character at the mark
    // tells these last two apart, as a block scalar has no closing quote to look for.
    const std::string& tag = node.Tag();
    if (const auto pos = std::size_t(node.Mark().pos); tag == "!" && node.Mark().pos >= 0 && pos < document.size() &&
                                                        (document[pos] == '"' || document[pos] == '\'') &&
                                                        !quote_closed(document, pos))
      throw ValueError(QStringLiteral("%1: the quoted value that starts here has no closing %2")
                           .arg(where(source, node.Mark()),
                                document[pos] == '"' ? QStringLiteral("\"") : QStringLiteral("'")));
    const std::string& text = checked_text(node, node.Scalar());
    if (tag == "?") return resolve_plain(text);
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return text;
    if (tag == "tag:yaml.org,2002:int" || tag == "tag:yaml.org,2002:float" || tag == "tag:yaml.org,2002:bool" ||
        tag == "tag:yaml.org,2002:null") {
      // The spelling picks the type, not the tag: !!float 3 gives the integer 3. A text that
      // resolves to a string, as in !!int abc, falls through to the error.
      json value = resolve_plain(text);
      if (!value.is_string()) return value;
    }
    throw ValueError(QStringLiteral("%1: cannot read the value \"%2\" tagged %3")
                         .arg(where(source, node.Mark()), QString::fromStdString(text), QString::fromStdString(tag)));
  }

  json convert(const YAML::Node& node, int depth) {
    // Aliases are walked as if written out, so a short text can grow enormously: lists of ten
    // aliases nested six deep already reach a million nodes. The depth limit also ends a node that
    // holds an alias to itself, and keeps the recursion off the end of the stack.
    if (++nodes > 1'000'000 || depth > 200)
      throw ValueError(QStringLiteral("%1: the document is too large or nested too deeply (aliases repeating "
                                      "what they name count each time)")
                           .arg(where(source, node.Mark())));
    switch (node.Type()) {
      case YAML::NodeType::Scalar:
        return scalar(node);
      case YAML::NodeType::Sequence: {
        json list = json::array();
        for (const YAML::Node& item : node) list.push_back(convert(item, depth + 1));
        return list;
      }
      case YAML::NodeType::Map: {
        json map = json::object();
        for (const auto& pair : node) {
          // Keys are not resolved: yes as a key stays the text "yes", and a key that is no scalar
          // becomes its YAML text. The key is a copy because the chosen string is a temporary that
          // ends with this statement.
          const std::string key =
              checked_text(pair.first, pair.first.IsScalar() ? pair.first.Scalar() : YAML::Dump(pair.first));
          // A repeated key keeps its first place in the order and takes the last value.
          map[key] = convert(pair.second, depth + 1);
        }
        return map;
      }
      default:
        // Null nodes arrive here, among them the one yaml-cpp gives for an empty document.
        return nullptr;
    }
  }
};

// The 1-based line of the first bytes that are not UTF-8, or 0 when all are.
// A NUL counts as not UTF-8: YAML text never holds one, and the YAML reader
// would take the file for UTF-16 or UTF-32.
int first_bad_utf8_line(const QByteArray& bytes) {
  // Splitting before decoding cannot cut a character in two, since the byte 0x0A does not occur
  // inside a multi-byte UTF-8 sequence.
  const QList<QByteArray> lines = bytes.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(lines[i]);
    if (decoder.hasError() || lines[i].contains('\0')) return i + 1;
  }
  return 0;
}

// ---- writing ----

bool is_printable(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 ||
         (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool needs_double_quotes(const QString& text) {
  // Tabs and line breaks are printable, yet they force double quotes: a reader folds line breaks
  // in the other two styles, and only double quotes offer escapes.
  for (char32_t c : text.toUcs4())
    if (!is_printable(c) || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
  return false;
}

bool plain_allowed(const QString& text) {
  // A reader trims white space around a plain scalar, so such a text needs quotes. The empty test
  // comes first because front() and back() need at least one character.
  if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return false;
  // Texts such as yes, 017 or 1:30 would come back as a truth value or a number, so they are
  // refused here and end up quoted.
  if (!resolve_plain(text.toStdString()).is_string() || timestamp_re().match(text).hasMatch()) return false;
  if (text == u"=" || text == u"<<" || text.startsWith(QStringLiteral("---")) || text.startsWith(QStringLiteral("...")))
    return false;
  static const QString indicators = QStringLiteral("#,[]{}&*!|>'\"%@`");
  if (indicators.contains(text.front())) return false;
  // These three characters are indicators only when they stand alone or before white space: -abc
  // may stay plain, while "- abc" would read as a list item.
  if ((text.front() == u'-' || text.front() == u'?' || text.front() == u':') &&
      (text.size() == 1 || text.at(1).isSpace()))
    return false;
  // Inside a plain text ": " would begin a mapping value and " #" a comment, and a colon at the
  // end would make the text a key.
  return !text.contains(QStringLiteral(": ")) && !text.contains(QStringLiteral(" #")) && !text.endsWith(u':');
}

std::string double_quoted(const QString& text) {
  std::string out = "\"";
  // Going by code points rather than UTF-16 units keeps a character beyond U+FFFF in one piece.
  for (char32_t c : text.toUcs4()) {
    switch (c) {
      case 0x00: out += "\\0"; break;
      case 0x07: out += "\\a"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0B: out += "\\v"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      case 0x1B: out += "\\e"; break;
      case 0x22: out += "\\\""; break;
      case 0x5C: out += "\\\\"; break;
      case 0x85: out += "\\N"; break;
      case 0xA0: out += "\\_"; break;
      case 0x2028: out += "\\L"; break;
      case 0x2029: out += "\\P"; break;
      default:
        if (is_printable(c)) {
          out += QString::fromUcs4(&c, 1).toStdString();
        } else {
          const int width = c <= 0xFF ? 2 : c <= 0xFFFF ? 4 : 8;
          const char* lead = c <= 0xFF ? "\\x" : c <= 0xFFFF ? "\\u" : "\\U";
          out += lead + QString::number(uint(c), 16).toUpper().rightJustified(width, u'0').toStdString();
        }
    }
  }
  return out + "\"";
}

std::string text_scalar(const std::string& utf8) {
  const QString text = QString::fromStdString(utf8);
  // This test must precede the others, since neither the plain nor the single-quoted form can
  // express a control character. In single quotes the one special case is the quote itself, which
  // is doubled: 'tis becomes '''tis'.
  if (needs_double_quotes(text)) return double_quoted(text);
  if (plain_allowed(text)) return utf8;
  const QString quoted = QLatin1Char('\'') + QString(text).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
  return quoted.toStdString();
}

std::string float_scalar(double v) {
  if (std::isnan(v)) return ".nan";
  if (std::isinf(v)) return v > 0 ? ".inf" : "-.inf";
  std::string text = json(v).dump();
  // float_re takes a number for a float only when it has a dot, so one is added where the JSON
  // text lacks it: 1e+20 becomes 1.0e+20. Without it the value would read back as text.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  else if (text.find('.') == std::string::npos) text.insert(text.find('e'), ".0");
  return text;
}

std::string scalar_text(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case json::value_t::string: return text_scalar(v.get<std::string>());
    case json::value_t::number_float: return float_scalar(v.get<double>());
    // Only empty objects and arrays get here, as the callers send the others to emit_map or
    // emit_node.
    case json::value_t::object: return "{}";
    case json::value_t::array: return "[]";
    default: return v.dump();
  }
}

bool is_block(const json& v) { return (v.is_object() || v.is_array()) && !v.empty(); }

void emit_node(std::string& out, const json& v, int indent, bool first_inline);

void emit_map(std::string& out, const json& map, int indent, bool first_inline) {
  bool first = true;
  for (const auto& [key, value] : map.items()) {
    // With first_inline the caller has already written "- ", so the first entry continues that
    // line and the later ones are indented to line up: a list holding {a: 1, b: 2} gives "- a: 1"
    // and then "  b: 2".
    if (!(first && first_inline)) out.append(indent, ' ');
    first = false;
    out += text_scalar(key);
    out += ':';
    if (value.is_object() && !value.empty()) {
      out += "\n";
      emit_map(out, value, indent + 2, false);
    } else if (value.is_array() && !value.empty()) {
      out += "\n";
      emit_node(out, value, indent, false);  // a list under a key is not indented further
    } else {
      out += ' ';
      out += scalar_text(value);
      out += '\n';
    }
  }
}

void emit_node(std::string& out, const json& v, int indent, bool first_inline) {
  // Callers pass only non-empty objects and arrays, so past this line v is a list with at least
  // one item.
  if (v.is_object()) return emit_map(out, v, indent, first_inline);
  bool first = true;
  for (const json& item : v) {
    if (!(first && first_inline)) out.append(indent, ' ');
    first = false;
    out += "-";
    if (is_block(item)) {
      out += " ";
      emit_node(out, item, indent + 2, true);
    } else {
      out += ' ';
      out += scalar_text(item);
      out += '\n';
    }
  }
}

}  // namespace

json resolve_plain(const std::string& utf8) {
  const QString text = QString::fromStdString(utf8);
  if (is_null_word(text)) return nullptr;
  if (const auto b = bool_word(text)) return *b;
  // The order of the two number tests does not matter, because a float needs a dot and no integer
  // form has one. What matches nothing is returned with its bytes unchanged.
  if (int_re().match(text).hasMatch()) return resolve_int(text);
  if (float_re().match(text).hasMatch()) return resolve_float(text);
  return utf8;
}

json parse(const QByteArray& utf8, const QString& source) {
  if (const int line = first_bad_utf8_line(utf8))
    throw ValueError(QStringLiteral("%1, line %2: the file is not UTF-8 text").arg(source).arg(line));
  const std::string text = utf8.toStdString();
  YAML::Node document;
  try {
    // YAML::Load reads the first document and leaves the rest unread without complaint, so a
    // second one has to be found before it runs.
    if (const auto second = second_document(text))
      throw ValueError(QStringLiteral("%1: holds more than one YAML document").arg(where(source, *second)));
    document = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    throw ValueError(QStringLiteral("%1: %2").arg(where(source, e.mark), QString::fromStdString(e.msg)));
  }
  Converter converter{source, text};
  return converter.convert(document, 0);
}

QByteArray dump(const json& value) {
  // A scalar or an empty container has no block form and is written as a single line.
  if (!is_block(value)) return QByteArray::fromStdString(scalar_text(value) + "\n");
  std::string out;
  emit_node(out, value, 0, false);
  return QByteArray::fromStdString(out);
}

}  // namespace zel::yaml

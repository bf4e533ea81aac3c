/*
 * Turns field values into text and joins them into one record line. A caller renders a field with
 * the value overload its type selects, then hands the name and text pairs to record, which adds no
 * quoting or escaping of its own. Strings pass through quoted, so the text None in quotes stays
 * distinct from an absent value.
 */
#include "zel/statement/record_text.h"

#include <QLocale>

namespace zel::record_text {

// The backslash is escaped too, so a printed \n can be told from a real line break: it's becomes
// 'it\'s'. Other control characters pass through as they are.
QString quoted(const QString& text) {
  QString out = QStringLiteral("'");
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\\': out += QStringLiteral("\\\\"); break;
      case u'\'': out += QStringLiteral("\\'"); break;
      case u'\n': out += QStringLiteral("\\n"); break;
      case u'\r': out += QStringLiteral("\\r"); break;
      case u'\t': out += QStringLiteral("\\t"); break;
      default: out += c;
    }
  }
  return out + u'\'';
}

QString value(const QString& text) { return quoted(text); }

QString value(const QStringList& texts) {
  QStringList parts;
  for (const QString& text : texts) parts << quoted(text);
  return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

QString value(const Decimal& amount) { return amount.to_string(); }

QString value(const std::optional<Decimal>& amount) {
  return amount ? amount->to_string() : QStringLiteral("None");
}

// A null date and an absent optional both print None.
QString value(const QDate& date) {
  return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("None");
}

QString value(const std::optional<QDate>& date) { return date ? value(*date) : QStringLiteral("None"); }

QString value(bool flag) { return flag ? QStringLiteral("True") : QStringLiteral("False"); }

QString value(const std::optional<bool>& flag) { return flag ? value(*flag) : QStringLiteral("None"); }

QString value(int number) { return QString::number(number); }

// Uses the fewest digits that read back as the same double, so 0.1 prints as 0.1.
QString value(double number) { return QString::number(number, 'g', QLocale::FloatingPointShortest); }

// Invalid UTF-8 gets a replacement character; the default handler would throw.
QString value(const nlohmann::ordered_json& map) { return QString::fromStdString(map.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)); }

QString record(const char* type, std::initializer_list<std::pair<const char*, QString>> fields) {
  QStringList parts;
  for (const auto& [name, text] : fields) parts << QString::fromLatin1(name) + u'=' + text;
  return QString::fromLatin1(type) + u'(' + parts.join(QStringLiteral(", ")) + u')';
}

}  // namespace zel::record_text

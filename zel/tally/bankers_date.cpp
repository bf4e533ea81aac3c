/*
 * Builds the altered voucher XML that gives bank allocations their banker's dates. An entry's
 * raw_xml ends in a marker holding two zero-based indexes, the ledger line and the allocation
 * within it. set_bankers_dates_xml cuts the marker off, checks that the voucher can be identified,
 * applies the dates one after another to a single working copy and then marks its start tag as an
 * alteration. It is all or nothing: one entry that does not fit gives no result.
 */
#include "zel/tally/bankers_date.h"

#include <QRegularExpression>

#include "zel/statement/parse_utils.h"
#include "zel/tally/tables.h"

namespace zel::tally {

namespace {

constexpr auto PATTERN_OPTIONS = QRegularExpression::UseUnicodePropertiesOption;

// The nth match of `re` in `text`, or an invalid match.
QRegularExpressionMatch nth_match(const QRegularExpression& re, const QString& text, long long n) {
  // Counts from zero; a negative n, or one past the last match, gives the invalid match.
  long long i = 0;
  for (auto it = re.globalMatch(text); it.hasNext(); ++i) {
    auto m = it.next();
    if (i == n) return m;
  }
  return {};
}

QString with_bankers_date(const QString& content, const QString& element) {
  static const QRegularExpression empty_element(QStringLiteral("<BANKERSDATE\\b[^>]*/>"), PATTERN_OPTIONS);
  static const QRegularExpression start_tag(QStringLiteral("<BANKERSDATE\\b"), PATTERN_OPTIONS);
  static const QRegularExpression whole_element(QStringLiteral("<BANKERSDATE\\b[^>]*>.*?</BANKERSDATE>"),
                                                PATTERN_OPTIONS | QRegularExpression::DotMatchesEverythingOption);
  QString out = content;
  // Tried first because whole_element would also accept "<BANKERSDATE/>" as a start tag and
  // swallow everything up to a later closing tag.
  if (const auto m = empty_element.match(content); m.hasMatch())
    return out.replace(m.capturedStart(), m.capturedLength(), element);
  if (start_tag.match(content).hasMatch()) {
    const auto m = whole_element.match(content);
    return m.hasMatch() ? out.replace(m.capturedStart(), m.capturedLength(), element) : out;
  }
  return element + content;
}

// The voucher's start tag marked as an alteration: every quoted ACTION
// attribute becomes "Alter", or one is added at the end of the tag.
QString as_alteration(const QString& voucher) {
  static const QRegularExpression action(QStringLiteral("\\bACTION=\"[^\"]*\""), PATTERN_OPTIONS);
  // Just the text before the first ">" is changed, so an ACTION attribute on a nested element is
  // left alone.
  const qsizetype end = voucher.indexOf(u'>');
  QString head = end < 0 ? voucher : voucher.left(end);
  const QString rest = end < 0 ? QString() : voucher.mid(end);
  if (head.contains(QStringLiteral("ACTION=")))
    head.replace(action, QStringLiteral("ACTION=\"Alter\""));
  else
    head += QStringLiteral(" ACTION=\"Alter\"");
  return head + rest;
}

}  // namespace

namespace {

const QRegularExpression& position_marker() {
  // "<!--zel:1:0-->" names the second ledger line and its first allocation. A negative allocation
  // index still matches, so voucher_of can cut the marker off, but set_in refuses it.
  static const QRegularExpression marker(QStringLiteral("<!--zel:(\\d+):(-?\\d+)-->$"), PATTERN_OPTIONS);
  return marker;
}

// Tally finds the voucher to alter by its GUID or the REMOTEID of its start tag.
bool identified(const QString& voucher) {
  static const QRegularExpression guid(QStringLiteral("<GUID\\b[^>]*>\\s*[^<\\s]"), PATTERN_OPTIONS);
  static const QRegularExpression remote_id(QStringLiteral("\\bREMOTEID=\"\\s*[^\"\\s]"), PATTERN_OPTIONS);
  const qsizetype end = voucher.indexOf(u'>');
  // The GUID may stand anywhere but needs a non-blank first character, so "<GUID></GUID>" does not
  // count. Without a ">" the end is -1 and the REMOTEID search gets empty text.
  return guid.match(voucher).hasMatch() || remote_id.match(QStringView(voucher).left(end + 1)).hasMatch();
}

// Sets the banker's date of the allocation the entry's marker names inside
// `voucher`; false when the marker names none that fits.
bool set_in(QString& voucher, const models::BookEntry& entry, const QDate& bank_date) {
  const auto m = position_marker().match(entry.raw_xml);
  if (!m.hasMatch()) return false;
  bool line_ok = false, alloc_ok = false;
  const long long line_index = m.captured(1).toLongLong(&line_ok);
  const long long alloc_index = m.captured(2).toLongLong(&alloc_ok);
  // The ok flags also turn down digits too many for a long long.
  if (!line_ok || !alloc_ok || alloc_index < 0) return false;

  const auto line = nth_match(LEDGER_LIST, voucher, line_index);
  if (!line.hasMatch()) return false;
  QString line_content = line.captured(2);
  const auto alloc = nth_match(BANK_ALLOC, line_content, alloc_index);
  if (!alloc.hasMatch()) return false;

  const QString element =
      QStringLiteral("<BANKERSDATE>") + parse_utils::fmt_tally_date(bank_date) + QStringLiteral("</BANKERSDATE>");
  // The allocation's offsets count within line_content and the line's within voucher, so the inner
  // text is changed first and then put back whole. Searching afresh on each call keeps offsets
  // right after earlier dates changed the length.
  line_content.replace(alloc.capturedStart(1), alloc.capturedLength(1), with_bankers_date(alloc.captured(1), element));
  voucher.replace(line.capturedStart(2), line.capturedLength(2), line_content);
  return true;
}

}  // namespace

// Text without a marker comes back whole, so callers that need a marker must check for it
// themselves.
QString voucher_of(const models::BookEntry& entry) {
  const auto m = position_marker().match(entry.raw_xml);
  return m.hasMatch() ? entry.raw_xml.left(m.capturedStart()) : entry.raw_xml;
}

std::optional<QString> set_bankers_dates_xml(const std::vector<std::pair<const models::BookEntry*, QDate>>& dates) {
  if (dates.empty() || !position_marker().match(dates.front().first->raw_xml).hasMatch()) return std::nullopt;
  const QString original = voucher_of(*dates.front().first);
  if (!identified(original)) return std::nullopt;
  QString voucher = original;
  // Compared with the untouched original, since voucher already differs from it after the first
  // date.
  for (const auto& [entry, bank_date] : dates)
    if (voucher_of(*entry) != original || !set_in(voucher, *entry, bank_date)) return std::nullopt;
  return as_alteration(voucher);
}

std::optional<QString> set_bankers_date_xml(const models::BookEntry& entry, const QDate& bank_date) {
  return set_bankers_dates_xml({{&entry, bank_date}});
}

}  // namespace zel::tally

#include "zel/tally/daybook.h"

#include <QHash>
#include <QRegularExpression>

#include "zel/statement/parse_utils.h"
#include "zel/tally/html_unescape.h"
#include "zel/tally/tables.h"
#include "zel/tally/xmltext.h"

namespace zel::tally {

namespace {

constexpr auto PATTERN_OPTIONS =
    QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption;

// The element pattern of one tag, compiled once per thread.
const QRegularExpression& element_pattern(const QString& name) {
  thread_local QHash<QString, QRegularExpression> compiled;
  auto it = compiled.find(name);
  if (it == compiled.end())
    it = compiled.insert(name, QRegularExpression(QStringLiteral("<%1\\b[^>]*>(.*?)</%1>").arg(name), PATTERN_OPTIONS));
  return *it;
}

bool skipped(QStringView voucher) {
  static const QRegularExpression cancelled(QStringLiteral("<ISCANCELLED>\\s*Yes|<ISOPTIONAL>\\s*Yes"),
                                            QRegularExpression::UseUnicodePropertiesOption);
  return cancelled.match(voucher).hasMatch();
}

QString voucher_type(QStringView voucher) {
  const QString named = tag(voucher, QStringLiteral("VOUCHERTYPENAME"));
  if (!named.isEmpty()) return named;
  static const QRegularExpression attribute(QStringLiteral("VCHTYPE=\"([^\"]*)\""));
  const qsizetype close = voucher.indexOf(u'>');
  const auto m = attribute.match(voucher.left(close + 1));
  // Attribute values carry references like element text does.
  return m.hasMatch() ? html_unescape(m.captured(1)) : QString();
}

struct LedgerLine {
  QStringView content;
  QString name;
};

}  // namespace

QString tag(QStringView block, const QString& name) {
  const auto m = element_pattern(name).match(block);
  return m.hasMatch() ? html_unescape(m.capturedView(1).trimmed().toString()) : QString();
}

Decimal amt(const QString& s) {
  static const QRegularExpression run(QStringLiteral("^-?[\\d.]+"), QRegularExpression::UseUnicodePropertiesOption);
  const QString text = s.trimmed().remove(u',');
  const auto m = run.match(text);
  if (!m.hasMatch()) return Decimal();
  // Any script's decimal digits count, as they do when Python reads a number.
  QString ascii;
  for (QChar c : m.capturedView(0)) ascii += c.isDigit() ? QChar(u'0' + c.digitValue()) : c;
  return Decimal::parse(QStringView(ascii)).value_or(Decimal());
}

QString norm(const QString& s) { return s.simplified().toLower(); }

std::pair<QDate, QDate> window(const QDate& d_from, const QDate& d_to, int before_days) {
  return {d_from.addDays(-before_days), d_to.addDays(10)};
}

namespace {

// The marker after a voucher's text that tells which bank allocation of which
// ledger line an entry is.
QString position_marker(int line, int alloc) { return QStringLiteral("<!--zel:%1:%2-->").arg(line).arg(alloc); }

// The voucher's text followed by the entry's position marker.
void set_text(models::BookEntry& e, QStringView voucher, int line, int alloc) {
  const QString marker = position_marker(line, alloc);
  // Made to its size: the entries of a large reply hold most of its text.
  e.raw_xml.reserve(voucher.size() + marker.size());
  e.raw_xml.append(voucher).append(marker);
}

// The entries of one voucher, added to `entries` in the voucher's order;
// `give_text(entry, line, alloc)` gives each its text, or records where it is.
template <typename GiveText>
void read_voucher(QStringView voucher, const QString& target, Entries& entries, GiveText give_text) {
  if (skipped(voucher)) return;

  std::vector<LedgerLine> lines;
  bool posts_to_bank = false;
  for (auto lit = LEDGER_LIST.globalMatch(voucher); lit.hasNext();) {
    const auto m = lit.next();
    LedgerLine line{m.capturedView(2), tag(m.capturedView(2), QStringLiteral("LEDGERNAME"))};
    posts_to_bank = posts_to_bank || norm(line.name) == target;
    lines.push_back(line);
  }
  if (!posts_to_bank) return;

  // Read once per voucher; every entry of the voucher shares them.
  const std::optional<QDate> date = parse_utils::parse_tally_date(tag(voucher, QStringLiteral("DATE")));
  if (!date) return;
  QString party;
  for (const auto& line : lines)
    if (norm(line.name) != target) {
      party = line.name;
      break;
    }
  if (party.isEmpty()) party = tag(voucher, QStringLiteral("PARTYLEDGERNAME"));
  const QString type = voucher_type(voucher);
  const QString number = tag(voucher, QStringLiteral("VOUCHERNUMBER"));
  const QString narration = tag(voucher, QStringLiteral("NARRATION"));
  const QString guid = tag(voucher, QStringLiteral("GUID"));
  const QString master_id = tag(voucher, QStringLiteral("MASTERID"));

  const auto add = [&](const Decimal& signed_amount, const QString& instrument, std::optional<QDate> bankers,
                       size_t line_index, int alloc_index) {
    if (signed_amount.is_zero()) return;
    auto e = std::make_shared<models::BookEntry>();
    e->date = *date;
    e->vch_type = type;
    e->vch_no = number;
    e->amount = signed_amount.abs();
    e->direction = signed_amount < Decimal() ? QStringLiteral("in") : QStringLiteral("out");
    e->party = party;
    e->narration = narration;
    e->instrument_no = instrument;
    e->bankers_date = bankers;
    e->guid = guid;
    e->master_id = master_id;
    give_text(*e, static_cast<int>(line_index), alloc_index);
    entries.push_back(std::move(e));
  };

  for (size_t li = 0; li < lines.size(); ++li) {
    if (norm(lines[li].name) != target) continue;
    const QStringView content = lines[li].content;
    // The index counts every list as written, so that an alteration finds the same one.
    int ai = 0;
    bool allocated = false;
    for (auto ait = BANK_ALLOC.globalMatch(content); ait.hasNext(); ++ai) {
      const QStringView alloc = ait.next().capturedView(1);
      // Tally writes an empty list on every ledger line without bank details.
      if (alloc.trimmed().isEmpty()) continue;
      allocated = true;
      Decimal value = amt(tag(alloc, QStringLiteral("AMOUNT")));
      if (value.is_zero()) value = amt(tag(content, QStringLiteral("AMOUNT")));
      add(value, tag(alloc, QStringLiteral("INSTRUMENTNUMBER")),
          parse_utils::parse_tally_date(tag(alloc, QStringLiteral("BANKERSDATE"))), li, ai);
    }
    if (!allocated) add(amt(tag(content, QStringLiteral("AMOUNT"))), QString(), std::nullopt, li, -1);
  }
}

// The text a consumed reply gives back at a time: about 8 MB, so that a large
// reply's memory goes back as it is read without a call per voucher.
constexpr qsizetype RELEASE_STEP = qsizetype(4) << 20;

}  // namespace

Entries take_bank_entries(QString& xml_text, const QString& bank_ledger) {
  const QString target = norm(bank_ledger);
  xml_text = sanitize(std::move(xml_text));
  std::vector<std::pair<qsizetype, qsizetype>> vouchers;  // where each voucher block lies
  for (auto it = VOUCHER_BLOCK.globalMatch(xml_text); it.hasNext();) {
    const auto m = it.next();
    vouchers.emplace_back(m.capturedStart(0), m.capturedLength(0));
  }
  // Read from the last voucher back, so that a text nobody else holds can be
  // cut behind each one read: the entries, which copy their vouchers, grow as
  // the text shrinks, and the two are never held whole at once.
  const bool own = xml_text.isDetached();
  qsizetype kept = xml_text.size();
  Entries entries;
  for (auto v = vouchers.rbegin(); v != vouchers.rend(); ++v) {
    const auto made = static_cast<std::ptrdiff_t>(entries.size());
    const QStringView voucher = QStringView(xml_text).mid(v->first, v->second);
    read_voucher(voucher, target, entries,
                 [voucher](models::BookEntry& e, int line, int alloc) { set_text(e, voucher, line, alloc); });
    std::reverse(entries.begin() + made, entries.end());
    if (!own || entries.empty()) continue;
    xml_text.truncate(v->first);
    if (kept - v->first < RELEASE_STEP) continue;
    xml_text.squeeze();
    kept = v->first;
  }
  std::reverse(entries.begin(), entries.end());
  if (!entries.empty()) xml_text.clear();
  return entries;
}

Entries parse_bank_entries(QString xml_text, const QString& bank_ledger) {
  return take_bank_entries(xml_text, bank_ledger);
}

Entries read_bank_entries(QString& xml_text, const QString& bank_ledger, VoucherPlaces* places) {
  const QString target = norm(bank_ledger);
  xml_text = sanitize(std::move(xml_text));
  Entries entries;
  for (auto it = VOUCHER_BLOCK.globalMatch(xml_text); it.hasNext();) {
    const auto m = it.next();
    const qsizetype at = m.capturedStart(0), length = m.capturedLength(0);
    read_voucher(m.capturedView(0), target, entries, [&](const models::BookEntry& e, int line, int alloc) {
      if (places) places->insert(&e, {at, length, line, alloc});
    });
  }
  return entries;
}

void give_text(models::BookEntry& e, const QString& xml_text, const VoucherPlace& place) {
  set_text(e, QStringView(xml_text).mid(place.at, place.length), place.line, place.alloc);
}

}  // namespace zel::tally

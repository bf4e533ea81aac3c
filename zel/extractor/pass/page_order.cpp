#include "zel/extractor/pass/page_order.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <numeric>

#include "zel/extractor/lines/rows.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

// A date stands first on a line, or after a serial number of this many digits at most.
constexpr qsizetype SERIAL_DIGITS = 4;
// A date printed in words takes up to three words ("02 Jun 2024").
constexpr qsizetype DATE_WORDS = 3;
// Of the pages whose lines span more than a day, this share at least must run the same way for the dates to
// tell the statement's direction.
constexpr double SAME_WAY_SHARE = 0.75;

const QRegularExpression& page_number_words() {
  static const QRegularExpression re(
      QStringLiteral(R"(\bpage\s*(?:no\.?|number)?\s*[:\-.]*\s*(\d{1,3})\b(?:\s*(?:of|/)\s*\d{1,3}\b)?)"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// A number alone on a line, bare or between dashes: a page number at the page's foot.
const QRegularExpression& foot_number() {
  static const QRegularExpression re(QStringLiteral(R"(^[\s\-–—]*(\d{1,3})[\s\-–—]*$)"));
  return re;
}

bool serial(const QString& text) {
  return !text.isEmpty() && text.size() <= SERIAL_DIGITS &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The date the line starts with and the index of its first word after the date.
std::optional<std::pair<QDate, std::size_t>> line_date(const Line& line) {
  for (std::size_t start = 0; start < std::min<std::size_t>(2, line.size()); ++start) {
    QStringList words;
    for (std::size_t k = start; k < line.size() && words.size() < DATE_WORDS; ++k) words << line[k].text;
    const auto [date, rest] = parse_utils::find_date_prefix(words.join(QLatin1Char(' ')));
    if (date) {
      // The words the date took are those the rest of the text leaves out.
      const qsizetype taken = words.size() - (rest.isEmpty() ? 0 : rest.split(QLatin1Char(' ')).size());
      return std::pair{*date, start + std::size_t(std::max<qsizetype>(1, taken))};
    }
    if (!serial(line[start].text)) break;
  }
  return std::nullopt;
}

// The amounts of the line's words from `from` on, left to right.
std::vector<Decimal> amounts(const Line& line, std::size_t from) {
  std::vector<Decimal> out;
  for (std::size_t k = from; k < line.size(); ++k)
    if (parse_utils::looks_like_amount(line[k].text))
      if (const auto amount = parse_utils::parse_amount(line[k].text, true).first) out.push_back(*amount);
  return out;
}

std::optional<int> page_number(const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    const QRegularExpressionMatch m = page_number_words().match(_line_text(line));
    if (m.hasMatch()) return m.captured(1).toInt();
  }
  if (lines.empty()) return std::nullopt;
  const QRegularExpressionMatch m = foot_number().match(_line_text(lines.back()));
  if (m.hasMatch()) return m.captured(1).toInt();
  return std::nullopt;
}

// +1 when the statement runs oldest first, -1 newest first, 0 when its dates do not tell.
int direction(const std::vector<PagePlace>& places) {
  int forward = 0, backward = 0;
  for (const PagePlace& p : places) {
    if (!p.first || !p.last || *p.first == *p.last) continue;
    ++(*p.first < *p.last ? forward : backward);
  }
  const int votes = forward + backward;
  if (votes == 0) return 0;
  if (forward >= SAME_WAY_SHARE * votes) return 1;
  if (backward >= SAME_WAY_SHARE * votes) return -1;
  return 0;
}

bool dated(const PagePlace& p) { return p.first && p.last; }

// Days from a to b, counted the way the statement runs.
qint64 ahead(const QDate& a, const QDate& b, int way) { return way * a.daysTo(b); }

// No dated page's dates start before those of the dated page read before it.
bool dates_agree(const std::vector<PagePlace>& places, const std::vector<int>& order, int way) {
  const PagePlace* before = nullptr;
  for (int i : order) {
    const PagePlace& p = places[std::size_t(i)];
    if (!dated(p)) continue;
    if (before && (way == 0 || ahead(*before->last, *p.first, way) < 0)) return false;
    before = &p;
  }
  return true;
}

// The order of the page numbers when every page prints one, each once, the numbers running on without a gap.
std::optional<std::vector<int>> numbered_order(const std::vector<PagePlace>& places) {
  std::vector<int> order(places.size());
  std::iota(order.begin(), order.end(), 0);
  for (const PagePlace& p : places)
    if (!p.number) return std::nullopt;
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return *places[std::size_t(a)].number < *places[std::size_t(b)].number; });
  for (std::size_t k = 1; k < order.size(); ++k)
    if (*places[std::size_t(order[k])].number != *places[std::size_t(order[k - 1])].number + 1) return std::nullopt;
  return order;
}

// The balance page `from` leaves is the one page `to` brings forward.
bool carries_to(const PagePlace& from, const PagePlace& to) {
  return from.last_balance && to.brought_forward && *from.last_balance == *to.brought_forward;
}

}  // namespace

PagePlace _page_place(const std::vector<Line>& lines) {
  PagePlace place;
  place.number = page_number(lines);
  bool opening_seen = false;
  for (const Line& line : lines) {
    if (line.empty()) continue;
    const std::optional<std::pair<QDate, std::size_t>> date = line_date(line);
    const bool opening = !place.first && !opening_seen && found(OPENING_ROW, _line_text(line));
    const std::vector<Decimal> found_amounts = amounts(line, date ? date->second : 0);
    if (opening && !found_amounts.empty()) {
      place.brought_forward = found_amounts.back();
      opening_seen = true;
    }
    if (!date || found_amounts.empty()) continue;
    if (!place.first) place.first = date->first;
    place.last = date->first;
    place.last_balance = found_amounts.back();
  }
  return place;
}

std::vector<int> _reading_order(const std::vector<PagePlace>& places) {
  std::vector<int> file(places.size());
  std::iota(file.begin(), file.end(), 0);
  if (places.size() < 2) return file;
  const int way = direction(places);
  if (const std::optional<std::vector<int>> numbered = numbered_order(places))
    if (*numbered == file || dates_agree(places, *numbered, way)) return *numbered;
  if (way == 0) return file;

  std::vector<int> order = file;
  if (!dates_agree(places, file, way)) {
    std::vector<int> dated_at;
    for (int i : file)
      if (dated(places[std::size_t(i)])) dated_at.push_back(i);
    std::vector<int> sorted = dated_at;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
      const PagePlace& pa = places[std::size_t(a)];
      const PagePlace& pb = places[std::size_t(b)];
      if (*pa.first != *pb.first) return ahead(*pa.first, *pb.first, way) > 0;
      return ahead(*pa.last, *pb.last, way) > 0;
    });
    for (std::size_t k = 0; k < dated_at.size(); ++k) order[std::size_t(dated_at[k])] = sorted[k];
  }
  // Pages of the same dates stand as the file has them, unless the one after
  // brings forward the balance the other leaves.
  for (std::size_t k = 1; k < order.size(); ++k) {
    const PagePlace& a = places[std::size_t(order[k - 1])];
    const PagePlace& b = places[std::size_t(order[k])];
    if (dated(a) && dated(b) && *a.first == *b.first && *a.last == *b.last && carries_to(b, a) && !carries_to(a, b))
      std::swap(order[k - 1], order[k]);
  }
  // Dates that overlap from page to page leave the order in doubt.
  return dates_agree(places, order, way) ? order : file;
}

}  // namespace zel::extractor

#include "zel/extractor/lines/printed_figures.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>
#include <vector>

#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

enum class Figure { Opening, Closing, Debits, Credits, DebitCount, CreditCount };

struct Label {
  Figure figure;
  QString pattern;  // as written beside its value
  QString heading;  // as written over its value in a summary block
};

const std::array<Label, 6>& labels() {
  static const std::array<Label, 6> all = {{
      // A summary block's brought-forward figure is the statement's opening.
      {Figure::Opening, QStringLiteral(R"(opening\s+(?:ledger\s+)?bal(?:ance)?\.?)"),
       QStringLiteral(R"(opening\s+bal(?:ance)?\.?|(?:balance\s+)?brought\s+forward|balance\s+b/?f)")},
      {Figure::Closing, QStringLiteral(R"(closing\s+(?:ledger\s+)?bal(?:ance)?\.?)"),
       QStringLiteral(R"(closing\s+bal(?:ance)?\.?)")},
      {Figure::DebitCount, QStringLiteral(R"((?:dr|debit)s?\.?\s+count|(?:count|no\.?)\s+of\s+(?:dr|debit|withdrawal)s?)"),
       QStringLiteral(R"((?:dr|debit)s?\.?\s+count|(?:count|no\.?)\s+of\s+(?:dr|debit|withdrawal)s?)")},
      {Figure::CreditCount, QStringLiteral(R"((?:cr|credit)s?\.?\s+count|(?:count|no\.?)\s+of\s+(?:cr|credit|deposit)s?)"),
       QStringLiteral(R"((?:cr|credit)s?\.?\s+count|(?:count|no\.?)\s+of\s+(?:cr|credit|deposit)s?)")},
      {Figure::Debits, QStringLiteral(R"(total\s+(?:withdrawals?|debits?|dr\.?)(?:\s+amount)?)"),
       QStringLiteral(R"((?:total\s+)?(?:withdrawals|debits)(?:\s+amount)?)")},
      {Figure::Credits, QStringLiteral(R"(total\s+(?:deposits?|credits?|cr\.?)(?:\s+amount)?)"),
       QStringLiteral(R"((?:total\s+)?(?:deposits|credits)(?:\s+amount)?)")},
  }};
  return all;
}

const QString DATE = QStringLiteral(R"(\d{1,2}[\s\-/.]?(?:[A-Za-z]{3,9}|\d{1,2})[\s\-/.,]?\s?\d{2,4})");
// An amount with its side mark, spaced or not: "12,345.00 Cr", "9,002.00Cr", "192.36(Cr)".
const QString AMOUNT = QStringLiteral(R"((-?\(?[\d,]+\.\d{2}\)?(?:\s?(?:\((?:cr|dr)\.?\)|(?:cr|dr)\b\.?))?))");
// The count a summary prints between a total's label and its amount:
// "Total Withdrawal Amount 161 No. of Transactions 3,99,891.99".
const QString COUNT_BETWEEN = QStringLiteral(R"((?:(\d{1,6})\s+(?:no\.?|count)\s+of\s+(?:transactions?|txns?|entries)\s*:?\s*)?)");

bool is_count(Figure f) { return f == Figure::DebitCount || f == Figure::CreditCount; }
bool is_total(Figure f) { return f == Figure::Debits || f == Figure::Credits; }
bool is_balance(Figure f) { return f == Figure::Opening || f == Figure::Closing; }
// The capture group of a label's value in its inline pattern.
int value_group(Figure f) { return is_total(f) ? 2 : 1; }

// A figure written beside its label: "Closing Balance as on 31/03/2024 : 12,345.00 Cr".
// A total's count, when printed between, is captured before its value.
QRegularExpression inline_pattern(const Label& label) {
  const QString value = is_count(label.figure) ? QStringLiteral(R"((\d{1,6})\b(?![.,]\d))") : AMOUNT;
  return pyre::compile(
      QStringLiteral(R"(\b(?:%1)\b(?:\s*(?:as\s+(?:on|of|at)|on)\s*[:\-]?\s*%2)?[^\d\n]{0,20}?)").arg(label.pattern, DATE) +
          (is_total(label.figure) ? COUNT_BETWEEN : QString()) + value,
      pyre::IGNORECASE);
}

// The amounts printed right after a balance figure's first one, nothing but
// space between them.
const QRegularExpression& next_amount() {
  static const QRegularExpression made = pyre::compile(QStringLiteral(R"(\G\s+)") + AMOUNT + QStringLiteral(R"((?![\d,.]))"),
                                                       pyre::IGNORECASE);
  return made;
}

// A balance row that prints the row's totals before the balance ("Closing
// Balance 97,000.00 48,225.00 9,002.00 Cr") holds the balance in its last
// amount, the balance column.
QString balance_of_row(const QString& line, const QRegularExpressionMatch& first) {
  QString value = first.captured(1);
  for (qsizetype at = first.capturedEnd(1);;) {
    const auto more = next_amount().match(line, at);
    if (!more.hasMatch()) return value;
    value = more.captured(1);
    at = more.capturedEnd(1);
  }
}

// The statement's own text ends at its end mark: what a file prints after it
// (the account's holdings, certificates) belongs to no period of this account.
bool statement_end(const QString& line) {
  static const QRegularExpression end =
      pyre::compile(QStringLiteral(R"(\bend\s+of\s+(?:the\s+)?statement\b)"), pyre::IGNORECASE);
  // Asked of every line of the file: most hold no "end" at all, in any case.
  const auto is = [](QChar c, char lower) { return (c.unicode() | 0x20) == lower; };
  bool has_end = false;
  for (qsizetype i = 0; i + 2 < line.size() && !has_end; ++i)
    has_end = is(line[i], 'e') && is(line[i + 1], 'n') && is(line[i + 2], 'd');
  return has_end && end.match(line).hasMatch();
}

// "Page Total Debit : 7,950.00" under each page's table sums that page only;
// the statement's own total is printed once, without the word.
bool page_total(const QString& line, qsizetype label_start) {
  static const QRegularExpression page_word = pyre::compile(QStringLiteral(R"(\bpage\s*$)"), pyre::IGNORECASE);
  return page_word.match(line.left(label_start)).hasMatch();
}

// "Page Summary Dr. Count 12 Cr. Count 7 ..." counts and totals one page's lines.
bool page_summary(const QString& line) {
  static const QRegularExpression summary = pyre::compile(QStringLiteral(R"(\bpage\s+summary\b)"), pyre::IGNORECASE);
  return summary.match(line).hasMatch();
}

QRegularExpression heading_pattern(const Label& label) {
  return pyre::compile(QStringLiteral(R"(\b(?:%1)(?=\s|$|:))").arg(label.heading), pyre::IGNORECASE);
}

struct Patterns {
  std::vector<QRegularExpression> inline_, heading;
  QRegularExpression any = pyre::compile(
      QStringLiteral(R"(bal|total|count|debits|credits|withdrawals|deposits|no\.?\s+of)"), pyre::IGNORECASE);
  Patterns() {
    for (const Label& label : labels()) {
      inline_.push_back(inline_pattern(label));
      heading.push_back(heading_pattern(label));
    }
  }
};

const Patterns& patterns() {
  static const Patterns made;
  return made;
}

void store(models::PrintedFigures& p, Figure f, const QString& text) {
  const auto keep = [](auto& slot, auto value) {
    if (!slot) slot = value;
  };
  if (is_count(f)) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok) keep(f == Figure::DebitCount ? p.debit_count : p.credit_count, n);
    return;
  }
  const auto [value, mark] = parse_utils::parse_amount(text.trimmed());
  if (!value) return;
  const bool debit_side = mark == QLatin1String("DR") || text.trimmed().startsWith(QLatin1Char('-'));
  switch (f) {
    case Figure::Opening:
      keep(p.opening, debit_side ? -*value : *value);
      break;
    case Figure::Closing:
      keep(p.closing, debit_side ? -*value : *value);
      break;
    case Figure::Debits:
      keep(p.debits, *value);
      break;
    case Figure::Credits:
      keep(p.credits, *value);
      break;
    default:
      break;
  }
}

// The labels of a summary block's heading line in print order; empty unless
// the line names three figures or more.
std::vector<Figure> heading_figures(const QString& line) {
  std::vector<std::pair<qsizetype, Figure>> found;
  QString rest = line;
  for (std::size_t k = 0; k < labels().size(); ++k) {
    const Label& label = labels()[k];
    const auto m = patterns().heading[k].match(rest);
    if (!m.hasMatch()) continue;
    found.push_back({m.capturedStart(), label.figure});
    // The words of a found label are not a second label's.
    rest.replace(m.capturedStart(), m.capturedLength(), QString(m.capturedLength(), QLatin1Char(' ')));
  }
  if (found.size() < 3) return {};
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Figure> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

// The values of a summary block's value line: amounts (a side mark joins the
// amount before it) and whole numbers, nothing else.
std::optional<QStringList> block_values(const QString& line) {
  static const QRegularExpression token =
      pyre::compile(QStringLiteral(R"(^(?:-?\(?[\d,]+\.\d{2}\)?|\d{1,6})$)"), pyre::IGNORECASE);
  static const QRegularExpression mark = pyre::compile(QStringLiteral(R"(^\(?(?:cr|dr)\)?\.?$)"), pyre::IGNORECASE);
  QStringList values;
  for (const QString& word : line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    if (token.match(word).hasMatch()) {
      values << word;
    } else if (mark.match(word).hasMatch() && !values.isEmpty()) {
      values.back() += QLatin1Char(' ') + word;
    } else if (word != QStringLiteral("₹") && word.compare(QStringLiteral("Rs."), Qt::CaseInsensitive) != 0) {
      return std::nullopt;
    }
  }
  return values;
}

}  // namespace

void _read_printed_figures(models::Statement& st, const QString& text) {
  models::PrintedFigures& p = st.printed;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (statement_end(line)) break;
    if (!patterns().any.match(line).hasMatch() || page_summary(line)) continue;
    const std::vector<Figure> heading = heading_figures(line);
    if (!heading.empty() && i + 1 < lines.size()) {
      const std::optional<QStringList> values = block_values(lines[i + 1]);
      if (values && values->size() == qsizetype(heading.size())) {
        for (std::size_t k = 0; k < heading.size(); ++k) store(p, heading[k], (*values)[qsizetype(k)]);
        ++i;
        continue;
      }
    }
    for (std::size_t k = 0; k < labels().size(); ++k) {
      const Figure figure = labels()[k].figure;
      const auto m = patterns().inline_[k].match(line);
      if (!m.hasMatch() || (is_total(figure) && page_total(line, m.capturedStart()))) continue;
      if (is_balance(figure)) {
        store(p, figure, balance_of_row(line, m));
        continue;
      }
      store(p, figure, m.captured(value_group(figure)));
      if (is_total(figure) && !m.captured(1).isEmpty())
        store(p, figure == Figure::Debits ? Figure::DebitCount : Figure::CreditCount, m.captured(1));
    }
  }
  if (p.opening && !st.opening_balance) st.opening_balance = p.opening;
}

}  // namespace zel::extractor

#include <QFileInfo>
#include <map>

#include "app/selftest/selftest.h"
#include "zel/checks/gaps.h"
#include "zel/errors.h"
#include "zel/sheet_import/csv_reader.h"
#include "zel/sheet_import/sheet_rows.h"
#include "zel/statement/parse_utils.h"
#include "zel/system/file_io.h"

namespace app::selftest {
namespace {

// How far ahead a line that was not read, or one read that is not printed,
// is looked for before two lines are taken as the same line read wrong.
constexpr std::size_t RESYNC_LINES = 8;

QString day(const QDate& date) { return date.toString(QStringLiteral("dd-MM-yyyy")); }

QString money(const std::optional<zel::Decimal>& value) { return value ? value->fixed(2) : QStringLiteral("none"); }

// A line in the lines file's own terms, whichever side gave it.
PrintedLine as_printed(const zel::models::StatementTxn& line) {
  return {line.date, line.debit, line.credit, line.balance, line.page};
}

bool same_figures(const PrintedLine& a, const PrintedLine& b) {
  return a.debit == b.debit && a.credit == b.credit && a.balance == b.balance;
}

QString figures(const PrintedLine& line) {
  QStringList parts{day(line.date)};
  if (!line.debit.is_zero()) parts << QStringLiteral("withdrawal ") + money(line.debit);
  if (!line.credit.is_zero()) parts << QStringLiteral("deposit ") + money(line.credit);
  parts << QStringLiteral("balance ") + money(line.balance);
  return parts.join(u' ');
}

zel::Decimal amount_cell(const QString& cell, const QString& path, int row) {
  if (cell.trimmed().isEmpty()) return zel::Decimal();
  if (const auto value = zel::Decimal::parse(cell.trimmed())) return *value;
  throw zel::ValueError(QStringLiteral("%1 line %2: %3 is not an amount").arg(path).arg(row).arg(cell));
}

// The lines of both sides lined up: a line read and the line printed where
// they agree in their amounts and balance (their dates may still differ), a
// line read alone where the reading has a line the statement does not print,
// a printed line alone where it was not read.
struct Pair {
  std::optional<std::size_t> read, printed;
};

std::vector<Pair> line_up(const std::vector<PrintedLine>& read, const std::vector<PrintedLine>& printed) {
  // Two lines in a row agreeing is taken as the two sides back in step; one
  // alone could be a repeated amount on a statement without balances.
  const auto in_step = [&](std::size_t i, std::size_t j) {
    if (i >= read.size() || j >= printed.size() || !same_figures(read[i], printed[j])) return false;
    return i + 1 >= read.size() || j + 1 >= printed.size() || same_figures(read[i + 1], printed[j + 1]);
  };
  std::vector<Pair> pairs;
  std::size_t i = 0, j = 0;
  while (i < read.size() || j < printed.size()) {
    if (i < read.size() && j < printed.size() && same_figures(read[i], printed[j])) {
      pairs.push_back({i++, j++});
      continue;
    }
    std::size_t step = 1;
    while (step <= RESYNC_LINES && !in_step(i + step, j) && !in_step(i, j + step)) ++step;
    if (j >= printed.size() || (step <= RESYNC_LINES && in_step(i + step, j))) {
      for (std::size_t k = 0; k < step && i < read.size(); ++k) pairs.push_back({i++, std::nullopt});
    } else if (i >= read.size() || step <= RESYNC_LINES) {
      for (std::size_t k = 0; k < step && j < printed.size(); ++k) pairs.push_back({std::nullopt, j++});
    } else {
      pairs.push_back({i++, j++});  // the same line, read wrong
    }
  }
  return pairs;
}

// What differs between a line read and the line printed, empty when nothing does.
QStringList differences(const PrintedLine& read, const PrintedLine& printed) {
  QStringList out;
  if (read.date != printed.date) out << QStringLiteral("date %1, printed %2").arg(day(read.date), day(printed.date));
  if (read.debit != printed.debit)
    out << QStringLiteral("withdrawal %1, printed %2").arg(money(read.debit), money(printed.debit));
  if (read.credit != printed.credit)
    out << QStringLiteral("deposit %1, printed %2").arg(money(read.credit), money(printed.credit));
  if (read.balance != printed.balance)
    out << QStringLiteral("balance %1, printed %2").arg(money(read.balance), money(printed.balance));
  return out;
}

// How the lines read differ from the printed ones taken in one order: a
// count of each kind of difference, the first lines that differ named by
// their printed position, and how many lines differ.
struct Differences {
  std::map<QString, int> counts;
  QStringList first;
  int lines = 0;
};

Differences compare(const zel::models::Statement& statement, const std::vector<PrintedLine>& read,
                    const std::vector<PrintedLine>& printed, bool reversed, int limit) {
  const auto position = [&](std::size_t j) { return reversed ? printed.size() - j : j + 1; };
  Differences out;
  for (const Pair& pair : line_up(read, printed)) {
    QString named;
    if (!pair.printed) {
      const zel::models::StatementTxn& line = *statement.txns[*pair.read];
      const bool placeholder = zel::gaps::is_gap(line);
      ++out.counts[placeholder ? QStringLiteral("missing-line placeholders") : QStringLiteral("not on the statement")];
      named = QStringLiteral("read line %1 (page %2) is not on the statement%3: %4")
                  .arg(*pair.read + 1)
                  .arg(line.page)
                  .arg(placeholder ? QStringLiteral(" (a missing-line placeholder)") : QString(),
                       figures(read[*pair.read]));
    } else if (!pair.read) {
      ++out.counts[QStringLiteral("not read")];
      named = QStringLiteral("line %1 (page %2) not read: %3")
                  .arg(position(*pair.printed))
                  .arg(printed[*pair.printed].page)
                  .arg(figures(printed[*pair.printed]));
    } else {
      const QStringList what = differences(read[*pair.read], printed[*pair.printed]);
      if (what.isEmpty()) continue;
      for (const QString& field : what) ++out.counts[field.section(u' ', 0, 0) + QStringLiteral("s")];
      named = QStringLiteral("line %1 (page %2): %3")
                  .arg(position(*pair.printed))
                  .arg(printed[*pair.printed].page)
                  .arg(what.join(QStringLiteral(", ")));
    }
    if (out.lines++ < limit) out.first << named;
  }
  return out;
}

}  // namespace

QString lines_path(const QString& statement) {
  const QFileInfo info(statement);
  return info.dir().filePath(info.completeBaseName() + QStringLiteral(".lines.csv"));
}

std::vector<PrintedLine> read_printed_lines(const QString& path) {
  const QString text = zel::sheet_import::decode(zel::file_io::read_bytes(path));
  const std::vector<QStringList> records = zel::sheet_import::split_records(text, {});
  std::vector<PrintedLine> lines;
  for (std::size_t r = 1; r < records.size(); ++r) {  // the first record names the columns
    const QStringList& cells = records[r];
    if (cells.join(QString()).trimmed().isEmpty()) continue;
    const int row = static_cast<int>(r) + 1;
    const std::optional<QDate> date = zel::parse_utils::parse_date(cells.value(0).trimmed());
    if (cells.size() < 5 || !date)
      throw zel::ValueError(QStringLiteral("%1 line %2 is not date,debit,credit,balance,page").arg(path).arg(row));
    PrintedLine line{*date, amount_cell(cells[1], path, row), amount_cell(cells[2], path, row), std::nullopt,
                     cells[4].trimmed().toInt()};
    if (!cells[3].trimmed().isEmpty()) line.balance = amount_cell(cells[3], path, row);
    // A withdrawal printed below zero gives money back: Korvane's lines hold it as a deposit.
    if (line.debit.is_negative() && !line.debit.is_zero()) {
      line.credit += -line.debit;
      line.debit = zel::Decimal();
    }
    lines.push_back(line);
  }
  return lines;
}

QString line_differences(const zel::models::Statement& statement, const std::vector<PrintedLine>& printed, int limit) {
  std::vector<PrintedLine> read;
  for (const auto& line : statement.txns) read.push_back(as_printed(*line));
  // A statement printed newest first is read oldest first: its lines are
  // compared in the order that gives the fewer differences.
  const std::vector<PrintedLine> reversed(printed.rbegin(), printed.rend());
  const Differences as_printed_order = compare(statement, read, printed, false, limit);
  const Differences newest_first = compare(statement, read, reversed, true, limit);
  const Differences& found = newest_first.lines < as_printed_order.lines ? newest_first : as_printed_order;
  if (found.lines == 0) return {};
  QStringList summary;
  for (const auto& [kind, count] : found.counts) summary << QStringLiteral("%1 %2").arg(kind).arg(count);
  return QStringLiteral("lines differ from the statement's%1 (%2): %3")
      .arg(&found == &newest_first ? QStringLiteral(" taken in reverse, as the reading holds them") : QString(),
           summary.join(QStringLiteral(", ")), found.first.join(QStringLiteral("; ")));
}

}  // namespace app::selftest

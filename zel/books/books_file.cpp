/*
 * Turns an exported file into book entries. load_books sends XML, decoded to text, to the Tally
 * parser; any other file becomes a grid of cells in _read_rows. The first row that is_heading
 * accepts is handed to entries, which locates its columns through map_columns and builds one entry
 * from each dated row with an amount. Cells from separated text are strings while workbook cells
 * may be numbers or dates, so the small cell helpers accept both forms. No state is kept between
 * calls except the compiled patterns.
 */
#include "zel/books/books_file.h"

#include <QRegularExpression>
#include <map>

#include "zel/errors.h"
#include "zel/pycompat/pyre.h"
#include "zel/sheet_import/csv_reader.h"
#include "zel/sheet_import/text_decode.h"
#include "zel/sheet_import/xlsx_reader.h"
#include "zel/statement/parse_utils.h"
#include "zel/tally/daybook.h"

namespace zel::books_file {
namespace {

using sheet_import::Cell;
using sheet_import::Grid;
using sheet_import::Row;

constexpr int HEADING_SEARCH_ROWS = 40;

// Text as it is; other values in the form every reader of the grid uses.
QString text_of(const Cell& v) {
  if (const QString* text = std::get_if<QString>(&v)) return *text;
  return sheet_import::txt(v);
}

// Text is judged by length alone, so the text "0" is not zero here, while a numeric 0 or 0.0 is.
// Dates and other kinds of cell give false.
bool is_empty_or_zero(const Cell& v) {
  if (const QString* text = std::get_if<QString>(&v)) return text->isEmpty();
  if (const qint64* whole = std::get_if<qint64>(&v)) return *whole == 0;
  if (const double* real = std::get_if<double>(&v)) return *real == 0;
  return false;
}

// Python's str.splitlines() breaks: the record separators a Tally export may
// hold besides the usual line ends. Each becomes a plain line feed.
QString unify_line_breaks(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // The carriage return of a CR LF pair is dropped and its line feed kept, so "a\r\nb" becomes
    // "a\nb" with no blank record between. A lone carriage return falls through and becomes a line
    // feed.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    const bool line_break = c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1E) ||
                            c == 0x85 || c == 0x2028 || c == 0x2029;
    out.append(line_break ? QChar(u'\n') : text[i]);
  }
  return out;
}

// The strict decoder goes first: accented cp1252 text is rarely valid UTF-8, whereas UTF-8 bytes
// would often pass as cp1252 and come out garbled. Latin-1 gives a character for each byte, so the
// last step cannot fail.
QString decode_separated(const QByteArray& raw) {
  if (auto text = sheet_import::decode_utf8(raw)) return *text;
  if (auto text = sheet_import::decode_cp1252(raw)) return *text;
  return QString::fromLatin1(raw);
}

QString decode_day_book(const QByteArray& raw) {
  if (auto text = sheet_import::decode_utf8(raw)) return *text;
  if (auto text = sheet_import::decode_utf16(raw, false)) return *text;
  return QString::fromLatin1(raw);
}

QString norm(const Cell& v) { return text_of(v).trimmed().toLower(); }

// Needs a cell starting with "date" and a cell naming debit or credit in the same row, so title
// and address lines above the table are passed over. "Bank Date" alone does not satisfy the date
// part.
bool is_heading(const Row& row) {
  bool date = false;
  bool money = false;
  for (const Cell& cell : row) {
    const QString h = norm(cell);
    date = date || h.startsWith(QLatin1String("date"));
    money = money || h.contains(QLatin1String("debit")) || h.contains(QLatin1String("credit"));
  }
  return date && money;
}

using ColumnMap = std::map<QString, int>;

// The first rule a heading names decides its key; for `date` and `party` the
// leftmost column counts, for every other key the rightmost.
ColumnMap map_columns(const Row& heading) {
  ColumnMap cols;
  // emplace leaves an existing key alone, while the assignment in `last` overwrites it; that
  // difference decides which of two columns with the same key wins.
  auto first = [&](const char* key, int k) { cols.emplace(QString::fromLatin1(key), k); };
  auto last = [&](const char* key, int k) { cols[QString::fromLatin1(key)] = k; };
  // The order of the tests matters: "Bankers Date" must miss the plain date rule to reach
  // bank_date. Headings Date, Particulars, Vch Type, Vch No., Debit, Credit give date 0, party 1,
  // vch_type 2, vch_no 3, debit 4 and credit 5.
  for (int k = 0; k < static_cast<int>(heading.size()); ++k) {
    const QString h = norm(heading[k]);
    auto has = [&](const char* word) { return h.contains(QLatin1String(word)); };
    if (h.startsWith(QLatin1String("date")) && !has("bank")) first("date", k);
    else if (has("bank") && has("date")) last("bank_date", k);
    else if (has("particular") || has("ledger")) first("party", k);
    else if (has("type")) last("vch_type", k);
    else if ((has("no") && has("vch")) || h == u"voucher no" || h == u"vch no." || h == u"vch no") last("vch_no", k);
    else if (has("debit")) last("debit", k);
    else if (has("credit")) last("credit", k);
    else if (has("narration")) last("narration", k);
    else if (has("instrument") || has("cheque") || has("chq")) last("inst", k);
  }
  return cols;
}

std::vector<std::shared_ptr<models::BookEntry>> entries(const Grid& rows, std::size_t heading_row) {
  static const QRegularExpression by_or_to = pyre::compile(QStringLiteral(R"(^(by|to)\s+)"), pyre::IGNORECASE);
  static const QRegularExpression not_a_line = pyre::compile(QStringLiteral("opening|closing|total|grand total"), pyre::IGNORECASE);
  static const QRegularExpression not_a_voucher = pyre::compile(QStringLiteral("opening|closing|total"), pyre::IGNORECASE);

  const ColumnMap cols = map_columns(rows[heading_row]);
  // A column absent from the heading and a row too short to reach it both read as empty text, so
  // callers need no check of their own.
  auto cell = [&](const Row& row, const char* key) -> Cell {
    const auto found = cols.find(QString::fromLatin1(key));
    if (found == cols.end() || found->second >= static_cast<int>(row.size())) return QString();
    return row[found->second];
  };

  std::vector<std::shared_ptr<models::BookEntry>> result;
  std::shared_ptr<models::BookEntry> previous;
  for (std::size_t r = heading_row + 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const std::optional<QDate> date = _cell_date(cell(row, "date"));
    QString party = text_of(cell(row, "party")).trimmed();
    // The pattern wants a blank after the word, so "By Cash" becomes "Cash" while "Tools" stays
    // whole.
    if (const auto prefix = pyre::match(by_or_to, party)) party.remove(0, prefix->capturedLength(0));

    // A row without a date never makes an entry. With both amounts empty or zero and no total or
    // balance wording, its party text joins the last entry: narration "rent" followed by a line
    // "for June" becomes "rent for June".
    if (!date) {
      // A line of a voucher's narration printed under it.
      if (previous && !party.isEmpty() && is_empty_or_zero(cell(row, "debit")) && is_empty_or_zero(cell(row, "credit")) &&
          !pyre::search(not_a_line, party))
        previous->narration = (previous->narration + u' ' + party).trimmed();
      continue;
    }
    if (pyre::search(not_a_voucher, party)) continue;

    // The Dr / Cr mark is not used: the column says the side.
    const Decimal debit = parse_utils::parse_amount(text_of(cell(row, "debit"))).first.value_or(Decimal());
    const Decimal credit = parse_utils::parse_amount(text_of(cell(row, "credit"))).first.value_or(Decimal());
    if (debit.is_zero() && credit.is_zero()) continue;

    auto entry = std::make_shared<models::BookEntry>();
    entry->date = *date;
    entry->vch_type = text_of(cell(row, "vch_type"));
    entry->vch_no = text_of(cell(row, "vch_no"));
    // A debit to the bank ledger is money coming in. Debit 500 with an empty credit gives 500
    // "in"; an empty debit with credit 200 gives 200 "out".
    entry->amount = debit.is_zero() ? credit : debit;
    entry->direction = debit.is_zero() ? QStringLiteral("out") : QStringLiteral("in");
    entry->party = party;
    entry->narration = text_of(cell(row, "narration"));
    entry->instrument_no = text_of(cell(row, "inst"));
    entry->bankers_date = _cell_date(cell(row, "bank_date"));
    result.push_back(entry);
    previous = entry;
  }
  return result;
}

}  // namespace

Grid _read_rows(const QString& p) {
  const QString ext = sheet_import::extension(p);
  const QByteArray raw = sheet_import::read_bytes(p);
  if (ext == u".csv" || ext == u".txt") {
    Grid grid;
    for (const QStringList& record : sheet_import::split_records(unify_line_breaks(decode_separated(raw)), {})) {
      Row row;
      for (const QString& field : record) row.emplace_back(field);
      grid.push_back(std::move(row));
    }
    return grid;
  }
  const sheet_import::XlsxWorkbook book(raw);
  // A workbook without sheets yields an empty grid, which load_books then reports as a missing
  // heading.
  if (book.sheet_names().isEmpty()) return {};
  return book.rows(0);
}

std::optional<QDate> _cell_date(const Cell& v) {
  if (const QDateTime* dt = std::get_if<QDateTime>(&v)) return dt->date();
  if (const QDate* d = std::get_if<QDate>(&v)) return *d;
  // Numeric cells also pass through their text form here, so they are dates only if parse_date can
  // read that text.
  const QString text = text_of(v).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return parse_utils::parse_date(text);
}

std::vector<std::shared_ptr<models::BookEntry>> load_books(const QString& path, const QString& bank_ledger) {
  if (sheet_import::extension(path) == u".xml")
    return tally::parse_bank_entries(decode_day_book(sheet_import::read_bytes(path)), bank_ledger);

  const Grid rows = _read_rows(path);
  const std::size_t searched = std::min<std::size_t>(rows.size(), HEADING_SEARCH_ROWS);
  for (std::size_t r = 0; r < searched; ++r)
    if (is_heading(rows[r])) return entries(rows, r);
  throw ValueError(path + QStringLiteral(": could not find a header row with Date / Debit / Credit columns"));
}

}  // namespace zel::books_file

#include "zel/sheet_import/xls_reader.h"

#include <QHash>
#include <QtEndian>
#include <bit>
#include <deque>
#include <optional>

#include "zel/errors.h"
#include "zel/sheet_import/compound_file.h"
#include "zel/sheet_import/excel_values.h"
#include "zel/sheet_import/text_blocks.h"
#include "zel/sheet_import/text_decode.h"

// A legacy workbook is a stream of records (BIFF): the workbook's shared
// parts (texts, cell formats, the list of sheets with where each starts),
// then each sheet's cells. Every sheet is read on its own, so one that cannot
// be read leaves the others readable. The used range a sheet records is not
// trusted to hold its cells: some exporters write none, or one too small.
namespace zel::sheet_import {
namespace {

const QString NOT_A_WORKBOOK =
    QStringLiteral("The file is not a legacy Excel workbook (.xls) - it may be damaged or in another format.");
const QString PROTECTED = QStringLiteral(
    "This .xls file is protected with a password, which Korvane cannot remove: open it in Excel, save a copy "
    "without the password and open that copy.");
const QString CUT_SHORT = QStringLiteral("a record in it is cut short");
const QString CUT_OFF = QStringLiteral("it is cut off before its end, so the file may be incomplete");
const QString NO_START = QStringLiteral("the workbook's list of sheets points where it does not start");

enum Record : quint16 {
  DIMENSION2 = 0x0000,
  INTEGER2 = 0x0002,
  NUMBER2 = 0x0003,
  LABEL2 = 0x0004,
  BOOLERR2 = 0x0005,
  FORMULA = 0x0006,  // also Excel 2's, with another layout
  STRING2 = 0x0007,
  BOF2 = 0x0009,
  END = 0x000A,
  DATEMODE = 0x0022,
  FILEPASS = 0x002F,
  CONTINUE = 0x003C,
  CODEPAGE = 0x0042,
  BOUNDSHEET = 0x0085,
  MULRK = 0x00BD,
  MULBLANK = 0x00BE,
  RSTRING = 0x00D6,
  XF = 0x00E0,
  SST = 0x00FC,
  LABELSST = 0x00FD,
  DIMENSION = 0x0200,
  BLANK = 0x0201,
  NUMBER = 0x0203,
  LABEL = 0x0204,
  BOOLERR = 0x0205,
  FORMULA3 = 0x0206,
  STRING = 0x0207,
  BOF3 = 0x0209,
  RK = 0x027E,
  FORMULA4 = 0x0406,
  BOF4 = 0x0409,
  FORMAT = 0x041E,
  BOF = 0x0809,
};

constexpr quint16 GLOBALS = 0x0005;
constexpr quint16 WORKSHEET_KIND = 0x0010;
constexpr int MAX_ROWS = 1 << 20;
constexpr int MAX_COLUMNS = 1 << 14;

quint8 u8_at(QByteArrayView d, qsizetype at) {
  if (at < 0 || at >= d.size()) throw ValueError(CUT_SHORT);
  return static_cast<quint8>(d[at]);
}

quint16 u16_at(QByteArrayView d, qsizetype at) {
  if (at < 0 || at + 2 > d.size()) throw ValueError(CUT_SHORT);
  return qFromLittleEndian<quint16>(d.data() + at);
}

quint32 u32_at(QByteArrayView d, qsizetype at) {
  if (at < 0 || at + 4 > d.size()) throw ValueError(CUT_SHORT);
  return qFromLittleEndian<quint32>(d.data() + at);
}

double f64_at(QByteArrayView d, qsizetype at) {
  if (at < 0 || at + 8 > d.size()) throw ValueError(CUT_SHORT);
  return std::bit_cast<double>(qFromLittleEndian<quint64>(d.data() + at));
}

// A number packed into 30 bits: a whole number or the high bits of a double,
// either possibly a hundredth of what it says.
double rk_value(quint32 rk) {
  double value = rk & 0x02 ? static_cast<double>(static_cast<qint32>(rk) >> 2)
                           : std::bit_cast<double>(static_cast<quint64>(rk & 0xFFFFFFFCu) << 32);
  return rk & 0x01 ? value / 100 : value;
}

QString error_text(quint8 code) {
  switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
  }
}

// Texts of the workbooks before Excel 97 are bytes of a Windows code page;
// the Western one covers what banks write.
QString code_page_text(QByteArrayView bytes) {
  const QByteArray raw = bytes.toByteArray();
  return decode_cp1252(raw).value_or(QString::fromLatin1(raw));
}

// Characters stored one byte each are the low halves of UTF-16 units.
void append_unicode(QString& out, QByteArrayView d, qsizetype at, qsizetype count, bool wide) {
  if (count < 0 || at + count * (wide ? 2 : 1) > d.size()) throw ValueError(CUT_SHORT);
  out.reserve(out.size() + count);
  for (qsizetype i = 0; i < count; ++i)
    out.append(QChar(wide ? static_cast<char16_t>(u16_at(d, at + 2 * i)) : static_cast<char16_t>(u8_at(d, at + i))));
}

QString unicode_text(QByteArrayView d, qsizetype at, qsizetype count, bool wide) {
  QString out;
  append_unicode(out, d, at, count, wide);
  return out;
}

// An Excel 97 text: its character count (one or two bytes long), an options
// byte, then the fields the options announce before the characters.
QString excel97_text(QByteArrayView d, qsizetype at, bool short_count) {
  const qsizetype count = short_count ? u8_at(d, at) : u16_at(d, at);
  at += short_count ? 1 : 2;
  const quint8 options = u8_at(d, at++);
  if (options & 0x08) at += 2;  // rich-text runs
  if (options & 0x04) at += 4;  // phonetic data
  return unicode_text(d, at, count, options & 0x01);
}

qint64 size_of(const std::vector<QByteArrayView>& runs) {
  qint64 size = 0;
  for (QByteArrayView run : runs) size += run.size();
  return size;
}

// The records of a workbook stream from an offset in it, read where the
// stream's runs hold them: a record that crosses from one run into the next
// is joined in a copy of its own, kept while the walk lasts.
class Records {
 public:
  struct Item {
    quint16 type;
    QByteArrayView data;
  };

  Records(const std::vector<QByteArrayView>& runs, qint64 at) : runs_(runs), size_(size_of(runs)) {
    if (at <= size_) skip(at);
    else at_ = at;
  }

  // None at the end of the stream; a record that runs past it is cut off.
  std::optional<Item> next() {
    const auto header = this->header();
    if (!header) return std::nullopt;
    const auto [type, size] = *header;
    if (type == 0 && size == 0) return std::nullopt;  // zeros after the last record
    if (at_ + 4 + size > size_) throw ValueError(CUT_OFF);
    skip(4);
    return Item{type, take(size)};
  }

  std::optional<quint16> peek() const {
    const auto header = this->header();
    if (!header) return std::nullopt;
    return header->first;
  }

 private:
  // The type and length of the record that starts here.
  std::optional<std::pair<quint16, quint16>> header() const {
    if (at_ + 4 > size_) return std::nullopt;
    char bytes[4];
    std::size_t run = run_;
    qsizetype off = off_;
    for (char& b : bytes) {
      while (off >= runs_[run].size()) {
        off = 0;
        ++run;
      }
      b = runs_[run][off++];
    }
    return std::pair{qFromLittleEndian<quint16>(bytes), qFromLittleEndian<quint16>(bytes + 2)};
  }

  void skip(qint64 n) {
    at_ += n;
    off_ += n;
    while (run_ < runs_.size() && off_ >= runs_[run_].size()) {
      off_ -= runs_[run_].size();
      ++run_;
    }
  }

  // The next n bytes, which the stream holds.
  QByteArrayView take(qsizetype n) {
    if (n == 0) return {};
    if (off_ + n <= runs_[run_].size()) {
      const QByteArrayView here = runs_[run_].sliced(off_, n);
      skip(n);
      return here;
    }
    QByteArray& joined = joined_.emplace_back();
    joined.reserve(n);
    while (joined.size() < n) {
      const qsizetype step = std::min<qsizetype>(n - joined.size(), runs_[run_].size() - off_);
      joined.append(runs_[run_].sliced(off_, step));
      skip(step);
    }
    return joined;
  }

  const std::vector<QByteArrayView>& runs_;
  const qint64 size_;
  qint64 at_ = 0;
  std::size_t run_ = 0;
  qint64 off_ = 0;
  std::deque<QByteArray> joined_;
};

// The shared texts and the records continuing them, read as one: characters
// that cross into the next record resume there after a new options byte,
// which says whether they are stored one byte or two each. The texts lie side
// by side in shared blocks, as most are short and each is held by the cells
// that show it until their rows are let go.
class SharedTexts {
 public:
  explicit SharedTexts(std::vector<QByteArrayView> parts) : parts_(std::move(parts)) {}

  QStringList read() {
    QStringList texts;
    skip(4);
    const quint32 count = u32();
    qint64 bytes = 0;  // a text takes three of them at least
    for (QByteArrayView part : parts_) bytes += part.size();
    texts.reserve(std::min<qint64>(count, bytes / 3));
    // Texts read before a damage stay usable; a cell needing a later one
    // makes its own sheet unreadable.
    try {
      while (static_cast<quint32>(texts.size()) < count && !at_end()) {
        const quint16 chars = u16();
        const quint8 options = u8();
        const quint16 runs = options & 0x08 ? u16() : 0;
        const quint32 phonetic = options & 0x04 ? u32() : 0;
        characters(chars, options & 0x01);
        texts.append(blocks_.keep(text_));
        skip(4LL * runs + phonetic);
      }
    } catch (const ValueError&) {
    }
    return texts;
  }

 private:
  bool at_end() {
    while (part_ < parts_.size() && at_ >= parts_[part_].size()) next_part();
    return part_ >= parts_.size();
  }
  void next_part() {
    ++part_;
    at_ = 0;
  }
  quint8 u8() {
    if (at_end()) throw ValueError(CUT_SHORT);
    return static_cast<quint8>(parts_[part_][at_++]);
  }
  quint16 u16() {
    const quint8 low = u8();
    return static_cast<quint16>(low | u8() << 8);
  }
  quint32 u32() {
    const quint16 low = u16();
    return low | static_cast<quint32>(u16()) << 16;
  }
  void skip(qint64 n) {
    while (n > 0) {
      if (at_end()) throw ValueError(CUT_SHORT);
      const qint64 step = std::min<qint64>(n, parts_[part_].size() - at_);
      at_ += step;
      n -= step;
    }
  }
  // The characters of one text into text_.
  void characters(qsizetype count, bool wide) {
    text_.clear();
    while (count > 0) {
      if (part_ >= parts_.size()) throw ValueError(CUT_SHORT);
      if (at_ >= parts_[part_].size()) {
        next_part();
        wide = u8() & 0x01;
        continue;
      }
      const qsizetype fits = std::min<qsizetype>(count, (parts_[part_].size() - at_) / (wide ? 2 : 1));
      if (fits == 0) throw ValueError(CUT_SHORT);
      append_unicode(text_, parts_[part_], at_, fits, wide);
      at_ += fits * (wide ? 2 : 1);
      count -= fits;
    }
  }

  std::vector<QByteArrayView> parts_;
  std::size_t part_ = 0;
  qsizetype at_ = 0;
  QString text_;
  TextBlocks blocks_;
};

struct SheetStart {
  QString name;
  qsizetype offset = 0;
};

struct Book {
  int biff = 8;  // 2, 3, 4, 5 or 8 (Excel 97 and later)
  bool date1904 = false;
  QStringList texts;
  std::vector<bool> date_xf;  // per cell format: shows a date
  std::vector<SheetStart> sheets;
};

int version_of(const Records::Item& bof) {
  switch (bof.type) {
    case BOF2: return 2;
    case BOF3: return 3;
    case BOF4: return 4;
    default: return u16_at(bof.data, 0) == 0x0600 ? 8 : 5;
  }
}

bool is_bof(quint16 type) { return type == BOF || type == BOF4 || type == BOF3 || type == BOF2; }

// The text of a byte-string record field: its length (one or two bytes) and
// its characters in the workbook's code page, or an Excel 97 text.
QString field_text(const Book& book, QByteArrayView d, qsizetype at, bool short_count) {
  if (book.biff == 8) return excel97_text(d, at, short_count);
  const qsizetype count = short_count ? u8_at(d, at) : u16_at(d, at);
  const qsizetype start = at + (short_count ? 1 : 2);
  if (start + count > d.size()) throw ValueError(CUT_SHORT);
  return code_page_text(d.sliced(start, count));
}

Book read_globals(const std::vector<QByteArrayView>& stream) {
  Book book;
  Records records(stream, 0);
  const auto first = records.next();
  if (!first || !is_bof(first->type)) throw ValueError(NOT_A_WORKBOOK);
  book.biff = version_of(*first);
  // A stream that starts with a worksheet holds that sheet alone.
  if (u16_at(first->data, 2) != GLOBALS) {
    book.sheets.push_back({QStringLiteral("Sheet1"), 0});
    return book;
  }
  QHash<int, QString> format_codes;
  std::vector<int> xf_formats;
  while (const auto record = records.next()) {
    const QByteArrayView d = record->data;
    if (record->type == END) break;
    switch (record->type) {
      case FILEPASS:
        throw ValueError(PROTECTED);
      case DATEMODE:
        book.date1904 = u16_at(d, 0) == 1;
        break;
      case BOUNDSHEET:
        // Only worksheets hold cells; charts, macros and modules do not.
        if (u8_at(d, 5) == 0)
          book.sheets.push_back({field_text(book, d, 6, true), static_cast<qsizetype>(u32_at(d, 0))});
        break;
      case FORMAT:
        format_codes.insert(u16_at(d, 0), field_text(book, d, 2, book.biff != 8));
        break;
      case XF:
        xf_formats.push_back(u16_at(d, 2));
        break;
      case SST: {
        std::vector<QByteArrayView> parts{d};
        while (records.peek() == CONTINUE) parts.push_back(records.next()->data);
        book.texts = SharedTexts(std::move(parts)).read();
        break;
      }
      default:
        break;
    }
  }
  for (int id : xf_formats)
    book.date_xf.push_back(format_codes.contains(id) ? is_date_format(format_codes.value(id))
                                                     : is_builtin_date_format(id));
  return book;
}

// What all the sheets of one workbook may take together: no more cells and
// rows than a used range is padded to, and no more records than the workbook
// holds (sheets laid over one another would walk them again and again).
struct Budget {
  qint64 cells = MAX_PADDED_CELLS;
  qint64 bytes = 0;

  void spend_cells(qint64 n) {
    cells -= n;
    if (cells < 0) throw ValueError(QStringLiteral("it holds far more cells than a bank statement"));
  }
  void spend_bytes(qint64 n) {
    bytes -= n;
    if (bytes < 0) throw ValueError(QStringLiteral("the workbook lays it over the sheets before it"));
  }
};

// The cells of one sheet as they arrive, any row and column in any order;
// texts of their own (not shared by the workbook) side by side in blocks.
class SheetCells {
 public:
  SheetCells(const Book& book, Budget& budget) : book_(book), budget_(budget) {}

  void put(int row, int col, Cell value) {
    reach(row, col);
    if (static_cast<int>(grid_.size()) <= row) {
      budget_.spend_cells(row + 1 - static_cast<qint64>(grid_.size()));
      grid_.resize(row + 1);
    }
    Row& cells = grid_[row];
    // A row is most often as wide as the one above it: made so at once, it
    // is neither grown cell by cell nor left with room it never fills. The
    // row above holds as many cells as it spent, so this takes no more.
    if (cells.capacity() == 0 && row > 0) cells.reserve(grid_[row - 1].size());
    if (static_cast<int>(cells.size()) <= col) {
      budget_.spend_cells(col + 1 - static_cast<qint64>(cells.size()));
      cells.resize(col + 1);
    }
    cells[col] = std::move(value);
  }

  void put_text(int row, int col, const QString& text) { put(row, col, blocks_.keep(text)); }

  void reach(int row, int col) {
    if (row >= MAX_ROWS || col >= MAX_COLUMNS)
      throw ValueError(QStringLiteral("a cell in it lies beyond the last row or column a sheet can have"));
    used_rows_ = std::max(used_rows_, row + 1);
    used_columns_ = std::max(used_columns_, col + 1);
  }

  void record_range(qint64 rows, qint64 columns) {
    recorded_rows_ = static_cast<int>(std::clamp<qint64>(rows, 0, MAX_ROWS));
    recorded_columns_ = static_cast<int>(std::clamp<qint64>(columns, 0, MAX_COLUMNS));
  }

  Cell number(int xf, double value) const {
    const bool dated = book_.biff >= 5 && xf >= 0 && xf < static_cast<int>(book_.date_xf.size()) && book_.date_xf[xf];
    return dated ? from_serial(value, book_.date1904) : Cell(value);
  }

  Grid take() {
    qint64 before = static_cast<qint64>(grid_.size());
    for (const Row& cells : grid_) before += static_cast<qint64>(cells.size());
    pad_to_used_range(grid_, std::max(used_columns_, recorded_columns_), std::max(used_rows_, recorded_rows_));
    qint64 after = static_cast<qint64>(grid_.size());
    for (const Row& cells : grid_) after += static_cast<qint64>(cells.size());
    budget_.spend_cells(after - before);
    return std::move(grid_);
  }

 private:
  const Book& book_;
  Budget& budget_;
  Grid grid_;
  TextBlocks blocks_;
  int used_rows_ = 0, used_columns_ = 0, recorded_rows_ = 0, recorded_columns_ = 0;
};

// A formula's last result: a number, or a kind marked in its top bytes; a
// text result follows in a record of its own.
void formula_result(SheetCells& cells, QByteArrayView d, qsizetype at, int row, int col, int xf,
                    std::optional<std::pair<int, int>>& text_pending) {
  if (u16_at(d, at + 6) != 0xFFFF) {
    cells.put(row, col, cells.number(xf, f64_at(d, at)));
    return;
  }
  switch (u8_at(d, at)) {
    case 0: text_pending = std::pair{row, col}; break;
    case 1: cells.put(row, col, u8_at(d, at + 2) != 0); break;
    case 2: cells.put(row, col, error_text(u8_at(d, at + 2))); break;
    default: cells.reach(row, col); break;  // an empty text
  }
}

// One record of a worksheet from Excel 3 on, which begins with its row,
// column and cell format.
void read_cell(const Book& book, SheetCells& cells, const Records::Item& record,
               std::optional<std::pair<int, int>>& text_pending) {
  const QByteArrayView d = record.data;
  const auto row = [&] { return static_cast<int>(u16_at(d, 0)); };
  const auto col = [&] { return static_cast<int>(u16_at(d, 2)); };
  const auto xf = [&] { return static_cast<int>(u16_at(d, 4)); };
  switch (record.type) {
    case LABELSST: {
      const quint32 index = u32_at(d, 6);
      if (index >= static_cast<quint32>(book.texts.size()))
        throw ValueError(QStringLiteral("a text cell in it refers to a text the workbook does not hold"));
      cells.put(row(), col(), book.texts[static_cast<qsizetype>(index)]);
      break;
    }
    case LABEL:
    case RSTRING:
      cells.put_text(row(), col(), field_text(book, d, 6, false));
      break;
    case NUMBER:
      cells.put(row(), col(), cells.number(xf(), f64_at(d, 6)));
      break;
    case RK:
      cells.put(row(), col(), cells.number(xf(), rk_value(u32_at(d, 6))));
      break;
    case MULRK:
      for (qsizetype at = 4, c = col(); at + 6 <= d.size() - 2; at += 6, ++c)
        cells.put(row(), static_cast<int>(c), cells.number(u16_at(d, at), rk_value(u32_at(d, at + 2))));
      break;
    case FORMULA:
    case FORMULA3:
    case FORMULA4:
      formula_result(cells, d, 6, row(), col(), xf(), text_pending);
      break;
    case STRING:
      if (text_pending) cells.put_text(text_pending->first, text_pending->second, field_text(book, d, 0, false));
      break;
    case BOOLERR:
      cells.put(row(), col(), u8_at(d, 7) ? Cell(error_text(u8_at(d, 6))) : Cell(u8_at(d, 6) != 0));
      break;
    case BLANK:
      cells.reach(row(), col());
      break;
    case MULBLANK:
      cells.reach(row(), static_cast<int>(u16_at(d, d.size() - 2)));
      break;
    case DIMENSION:
      // Excel 97 counts rows in four bytes, earlier versions in two.
      if (d.size() >= 14) cells.record_range(u32_at(d, 4), u16_at(d, 10));
      else cells.record_range(u16_at(d, 2), u16_at(d, 6));
      break;
    default:
      break;
  }
}

// Excel 2's cells carry three bytes of attributes in place of a cell format;
// its numbers are never told apart as dates here.
void read_excel2_cell(const Book& book, SheetCells& cells, const Records::Item& record,
                      std::optional<std::pair<int, int>>& text_pending) {
  const QByteArrayView d = record.data;
  const int row = u16_at(d, 0);
  const int col = u16_at(d, 2);
  switch (record.type) {
    case INTEGER2: cells.put(row, col, static_cast<double>(u16_at(d, 7))); break;
    case NUMBER2: cells.put(row, col, f64_at(d, 7)); break;
    case LABEL2: cells.put_text(row, col, field_text(book, d, 7, true)); break;
    case BOOLERR2: cells.put(row, col, u8_at(d, 8) ? Cell(error_text(u8_at(d, 7))) : Cell(u8_at(d, 7) != 0)); break;
    case FORMULA: formula_result(cells, d, 7, row, col, -1, text_pending); break;
    case STRING2:
      if (text_pending) cells.put_text(text_pending->first, text_pending->second, field_text(book, d, 0, true));
      break;
    case DIMENSION2: cells.record_range(u16_at(d, 2), u16_at(d, 6)); break;
    default: break;
  }
}

Grid read_worksheet(const Book& book, const std::vector<QByteArrayView>& stream, qsizetype offset, Budget& budget) {
  Records records(stream, offset);
  const auto first = records.next();
  if (!first || !is_bof(first->type)) throw ValueError(NO_START);
  SheetCells cells(book, budget);
  std::optional<std::pair<int, int>> text_pending;
  int nested = 0;  // a chart drawn on the sheet is a stream of its own inside it
  while (const auto record = records.next()) {
    budget.spend_bytes(4 + record->data.size());
    if (is_bof(record->type)) {
      ++nested;
      continue;
    }
    if (record->type == END) {
      if (nested-- == 0) break;
      continue;
    }
    if (nested > 0) continue;
    if (record->type != STRING && record->type != STRING2 && record->type != CONTINUE) text_pending.reset();
    if (book.biff == 2) read_excel2_cell(book, cells, *record, text_pending);
    else read_cell(book, cells, *record, text_pending);
  }
  return cells.take();
}

}  // namespace

std::vector<Sheet> read_xls(const QByteArray& bytes) {
  std::optional<StreamRuns> compound;
  if (is_compound_file(bytes)) {
    compound = compound_stream(bytes, {QStringLiteral("Workbook"), QStringLiteral("Book")});
    if (!compound) throw ValueError(NOT_A_WORKBOOK);
  }
  const std::vector<QByteArrayView> stream = compound ? compound->runs : std::vector{QByteArrayView(bytes)};
  Book book;
  try {
    book = read_globals(stream);
  } catch (const ValueError& e) {
    throw ValueError(e.message() == PROTECTED ? PROTECTED : NOT_A_WORKBOOK);
  }
  std::vector<Sheet> sheets;
  Budget budget{MAX_PADDED_CELLS, size_of(stream) + 64 * 1024};
  for (const SheetStart& start : book.sheets) {
    Sheet sheet{start.name, {}, {}};
    try {
      sheet.rows = read_worksheet(book, stream, start.offset, budget);
    } catch (const ValueError& e) {
      sheet.unreadable = e.message();
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

}  // namespace zel::sheet_import

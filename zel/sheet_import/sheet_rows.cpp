#include "zel/sheet_import/sheet_rows.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "zel/errors.h"
#include "zel/sheet_import/compound_file.h"
#include "zel/sheet_import/csv_reader.h"
#include "zel/sheet_import/html_table.h"
#include "zel/sheet_import/text_blocks.h"
#include "zel/sheet_import/xls_reader.h"
#include "zel/sheet_import/xlsx_reader.h"
#include "zel/system/format_chars.h"

namespace zel::sheet_import {

namespace {

void open_to_read(QFile& file, const QString& path) {
  if (!QFileInfo(path).isFile()) {
    if (QFileInfo(path).isDir()) throw OSError(QStringLiteral("Is a directory: '%1'").arg(path));
    throw FileNotFoundError(QStringLiteral("No such file or directory: '%1'").arg(path));
  }
  if (!file.open(QIODevice::ReadOnly)) throw OSError(QStringLiteral("%1: '%2'").arg(file.errorString(), path));
}

}  // namespace

QByteArray read_bytes(const QString& path) {
  QFile file(path);
  open_to_read(file, path);
  return file.readAll();
}

namespace {

constexpr qsizetype HEAD_BYTES = 2048;

// An HTML table saved under a spreadsheet name is told by its first bytes.
bool looks_like_html(const QByteArray& data) {
  QByteArray head = data.left(HEAD_BYTES);
  qsizetype start = 0;
  while (start < head.size() && std::strchr(" \t\n\r\v\f", head[start]) && head[start] != '\0') ++start;
  head = head.mid(start).toLower();
  return head.startsWith('<') || head.startsWith("\xEF\xBB\xBF<") || head.contains("<table") || head.contains("<html");
}

// A PDF may carry a few bytes of junk before its header.
bool looks_like_pdf(const QByteArray& head) { return head.left(1024).contains("%PDF-"); }

bool looks_like_zip(const QByteArray& head) { return head.startsWith("PK\x03\x04"); }

// Text of any single-byte code page or UTF-8, or UTF-16 that says so by its
// byte-order mark: no control characters but tabs, line ends and form feeds.
bool looks_like_text(const QByteArray& head) {
  if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) return true;
  return !head.isEmpty() && std::none_of(head.begin(), head.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && !std::strchr("\t\n\r\f", c);
  });
}

FileKind kind_by_name(const QString& path) {
  if (!is_sheet(path)) return FileKind::Pdf;
  const QString ext = extension(path);
  if (ext == u".csv" || ext == u".txt") return FileKind::Text;
  return ext == u".xls" ? FileKind::LegacyWorkbook : FileKind::Workbook;
}

// Each record is let go once its row is made, so the texts and the grid are
// not both held whole.
Grid from_texts(std::vector<QStringList>&& records) {
  Grid grid;
  grid.reserve(records.size());
  for (QStringList& record : records) {
    Row row;
    row.reserve(record.size());
    for (QString& field : record) row.emplace_back(std::move(field));
    grid.push_back(std::move(row));
    record = QStringList();
  }
  records = {};
  return grid;
}

// The single table of an HTML or separated-text file. The file's bytes, and
// then its text, are let go as soon as the next form is made.
Sheet read_html(QByteArray data) {
  FileText decoded = decode_file(data);
  data = QByteArray();
  Tables tables;
  parse_html(decoded.text, tables);
  decoded.text = QString();
  return Sheet{QString(), from_texts(std::move(tables.rows)), QString(), std::move(decoded.stray_byte_lines)};
}

// The grid of a separated text, its cells' texts in shared blocks, the text
// given to the reader by `read_text` a piece at a time; none when
// `read_text` finds the text cannot be read. A row takes the width of the row
// before it, most often its own.
std::optional<Grid> separated_grid(const Dialect& dialect, const std::function<bool(RecordReader&)>& read_text) {
  Grid grid;
  Row row;
  TextBlocks texts;
  std::size_t width = 0;
  RecordReader reader(
      dialect,
      [&](const QString& field) {
        if (row.empty()) row.reserve(width);
        row.emplace_back(texts.keep(field));
      },
      [&] {
        if (row.capacity() > row.size()) row.shrink_to_fit();
        width = row.size();
        grid.push_back(std::move(row));
        row = Row();
      });
  if (!read_text(reader)) return std::nullopt;
  reader.finish();
  return grid;
}

// The delimiters a download's fields may be separated by, and the characters
// of its start that tell which.
const QString SEPARATORS = QStringLiteral(",;\t|");
constexpr qsizetype SAMPLE = 5000;

// The next piece of the file: about `about` bytes, to the end of the line the
// last of them is on; empty at the file's end.
QByteArray next_piece(QFile& file, qint64 about) {
  QByteArray piece = file.read(about);
  if (!piece.isEmpty() && !piece.endsWith('\n')) piece += file.readLine();
  return piece;
}

// The text of a piece of UTF-8 that ends where a line does; none when a byte
// is not UTF-8. As of a whole file, the first piece's byte-order mark is
// dropped; any other piece keeps the character.
std::optional<QString> utf8_piece(const QByteArray& bytes, bool first) {
  QStringDecoder decoder(QStringConverter::Utf8, first ? QStringConverter::Flag::Stateless
                                                       : QStringConverter::Flag::Stateless |
                                                             QStringConverter::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// The grid of a separated text in UTF-8 throughout, which nearly every
// download is, read from the file and decoded a line's end at a time, so
// that neither its bytes nor its text are ever held whole beside its cells;
// none when any byte is not UTF-8, which the whole file's decoding then
// reads. A line feed's byte is never within a longer character, so the
// pieces read as the whole does.
std::optional<Grid> utf8_grid(QFile& file) {
  constexpr qint64 PIECE = qint64(1) << 16;  // bytes
  // At least the sample's characters, of four bytes each at the most.
  const std::optional<QString> first = utf8_piece(next_piece(file, 4 * SAMPLE), true);
  if (!first) return std::nullopt;
  const Dialect dialect = sniff(first->left(SAMPLE), SEPARATORS).value_or(Dialect{});
  return separated_grid(dialect, [&](RecordReader& reader) {
    reader.read(*first);
    for (QByteArray bytes = next_piece(file, PIECE); !bytes.isEmpty(); bytes = next_piece(file, PIECE)) {
      const std::optional<QString> piece = utf8_piece(bytes, false);
      if (!piece) return false;
      reader.read(*piece);
    }
    return true;
  });
}

Sheet read_separated(const QString& path) {
  {
    QFile file(path);
    open_to_read(file, path);
    if (std::optional<Grid> grid = utf8_grid(file)) return Sheet{QString(), std::move(*grid), QString(), {}};
  }
  FileText decoded = decode_file(read_bytes(path));
  const Dialect dialect = sniff(decoded.text.left(SAMPLE), SEPARATORS).value_or(Dialect{});
  std::optional<Grid> grid = separated_grid(dialect, [&](RecordReader& reader) {
    reader.read(decoded.text);
    return true;
  });
  decoded.text = QString();
  return Sheet{QString(), std::move(*grid), QString(), std::move(decoded.stray_byte_lines)};
}

// The named worksheet when there is one of exactly that name, else the one
// whose recorded used range ends lowest (the first of equals).
Grid read_xlsx(const QByteArray& data, const std::optional<QString>& sheet) {
  const XlsxWorkbook book(data);
  const QStringList names = book.sheet_names();
  if (names.isEmpty()) return {};
  int chosen = sheet && !sheet->isEmpty() ? static_cast<int>(names.indexOf(*sheet)) : -1;
  if (chosen < 0) {
    int lowest = -1;
    for (int i = 0; i < names.size(); ++i) {
      const int last = book.recorded_last_row(i);
      if (last > lowest) {
        lowest = last;
        chosen = i;
      }
    }
  }
  return book.rows(chosen);
}

// The shortest text that reads back as the same number, in Python's repr
// form: plain digits for exponents from -4 to 15, scientific notation beyond.
QString float_repr(double value) {
  if (std::isnan(value)) return QStringLiteral("nan");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const QString sci = QString::fromLatin1(buffer, result.ptr - buffer);
  const qsizetype e = sci.indexOf(u'e');
  const int exponent = sci.mid(e + 1).toInt();
  const bool negative = sci.startsWith(u'-');
  QString digits = sci.left(e);
  digits.remove(u'-').remove(u'.');
  QString out;
  if (exponent < -4 || exponent >= 16) {
    out = digits.left(1);
    if (digits.size() > 1) out += u'.' + digits.mid(1);
    out += (exponent < 0 ? QStringLiteral("e-") : QStringLiteral("e+")) + QString::number(std::abs(exponent)).rightJustified(2, u'0');
  } else if (exponent < 0) {
    out = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
  } else {
    const qsizetype point = exponent + 1;
    if (digits.size() <= point) out = digits + QString(point - digits.size(), u'0') + QStringLiteral(".0");
    else out = digits.left(point) + u'.' + digits.mid(point);
  }
  return negative ? u'-' + out : out;
}

QString fraction_text(const QTime& time) {
  return time.msec() ? u'.' + QString::number(time.msec()).rightJustified(3, u'0') + QStringLiteral("000") : QString();
}

QString ordinary_text(const Cell& value) {
  return std::visit(
      [](const auto& v) -> QString {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, QString>) return v;
        else if constexpr (std::is_same_v<T, qint64>) return QString::number(v);
        else if constexpr (std::is_same_v<T, double>) return float_repr(v);
        else if constexpr (std::is_same_v<T, QDateTime>)
          return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + fraction_text(v.time());
        else if constexpr (std::is_same_v<T, QDate>) return v.toString(QStringLiteral("yyyy-MM-dd"));
        else if constexpr (std::is_same_v<T, QTime>) return v.toString(QStringLiteral("HH:mm:ss")) + fraction_text(v);
        else return v ? QStringLiteral("True") : QStringLiteral("False");
      },
      value);
}

bool is_white_space(QChar c) { return c.isSpace() || (c.unicode() >= 0x1C && c.unicode() <= 0x1F); }

// A file of a single table as the one sheet of a list. The sheet is moved in:
// a list made from braces would copy every row of it.
std::vector<Sheet> alone(Sheet sheet) {
  std::vector<Sheet> sheets;
  sheets.push_back(std::move(sheet));
  return sheets;
}

}  // namespace

QString extension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0 || dot == name.size() - 1) return QString();
  return name.mid(dot).toLower();
}

bool is_sheet(const QString& path) { return SHEET_TYPES.contains(extension(path)); }

FileKind file_kind(const QString& path, const QByteArray& head) {
  if (is_compound_file(head)) return FileKind::LegacyWorkbook;
  if (looks_like_zip(head)) return FileKind::Workbook;
  if (looks_like_pdf(head)) return FileKind::Pdf;
  if (looks_like_html(head)) return FileKind::Html;
  // Text is told by what it lacks, which says less than a signature: it
  // counts under a spreadsheet's name only, not under a PDF's.
  const FileKind named = kind_by_name(path);
  if (named != FileKind::Pdf && looks_like_text(head.left(HEAD_BYTES))) return FileKind::Text;
  return named;
}

FileKind file_kind(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return kind_by_name(path);
  return file_kind(path, file.read(HEAD_BYTES));
}

bool reads_as_sheet(const QString& path) { return file_kind(path) != FileKind::Pdf; }

QStringList sheet_names(const QString& path) {
  const FileKind kind = file_kind(path);
  if (kind == FileKind::LegacyWorkbook) {
    QStringList names;
    for (const Sheet& sheet : read_xls(read_bytes(path))) names.append(sheet.name);
    return names;
  }
  if (kind != FileKind::Workbook) return {};
  return XlsxWorkbook(read_bytes(path)).sheet_names();
}

std::vector<Sheet> read_sheets(const QString& path) {
  // A file's kind is told by its first bytes alone, so a separated text need
  // not be read whole to be known: it is read from the file a piece at a time.
  const FileKind kind = file_kind(path);
  if (kind == FileKind::Text) return alone(read_separated(path));
  QByteArray data = read_bytes(path);
  if (kind == FileKind::Html) return alone(read_html(std::move(data)));
  if (kind == FileKind::LegacyWorkbook) return read_xls(data);
  const XlsxWorkbook book(data);
  std::vector<Sheet> sheets;
  const QStringList names = book.sheet_names();
  for (int i = 0; i < names.size(); ++i) {
    Sheet sheet{names[i], {}, {}};
    try {
      sheet.rows = book.rows(i);
    } catch (const ValueError& e) {
      sheet.unreadable = e.message();
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

QString unreadable_text(const Sheet& sheet) {
  return QStringLiteral("Sheet \"%1\" of this workbook could not be read: %2.").arg(sheet.name, sheet.unreadable);
}

Grid read_rows(const QString& path, const std::optional<QString>& sheet) {
  const FileKind kind = file_kind(path);
  if (kind == FileKind::Text) return read_separated(path).rows;
  QByteArray data = read_bytes(path);
  if (kind == FileKind::Html) return read_html(std::move(data)).rows;
  if (kind == FileKind::LegacyWorkbook) {
    std::vector<Sheet> sheets = read_xls(data);
    if (sheets.empty()) return {};
    auto chosen = std::find_if(sheets.begin(), sheets.end(), [&](const Sheet& s) { return sheet && s.name == *sheet; });
    if (chosen == sheets.end()) chosen = sheets.begin();
    if (!chosen->unreadable.isEmpty()) throw ValueError(unreadable_text(*chosen));
    return std::move(chosen->rows);
  }
  return read_xlsx(data, sheet);
}

QString collapse_ws(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool gap = false;
  for (QChar c : text) {
    if (is_white_space(c)) {
      gap = !out.isEmpty();
    } else {
      if (gap) out.append(u' ');
      gap = false;
      out.append(c);
    }
  }
  return out;
}

QString txt(const Cell& value) {
  if (const double* number = std::get_if<double>(&value); number && std::isfinite(*number) && std::trunc(*number) == *number)
    return *number == 0 ? QStringLiteral("0") : QString::number(*number, 'f', 0);
  return collapse_ws(format_chars::strip(ordinary_text(value)));
}

}  // namespace zel::sheet_import

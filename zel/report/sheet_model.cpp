/*
 * Holds a workbook in memory and writes it out in one pass. Cells carry a value and a number that
 * points into a style table shared by the sheets, where equal styles get the same number. On
 * saving, the sheets are walked in order, each style number is turned into a libxlsxwriter format
 * once, and the finished bytes then replace the file. Positions count from 1 in the model and from
 * 0 in the writer, so one is subtracted wherever a stored position is handed over.
 */
#include "zel/report/sheet_model.h"

#include <xlsxwriter.h>

#include "zel/errors.h"
#include "zel/report/workbook_bytes.h"
#include "zel/system/file_io.h"
#include "zel/system/xml_chars.h"

namespace zel::report {
namespace {

// Two styles with the same key are treated as one, both in StyleTable and in Formats, so a field
// added to Style must be added here too. A missing part adds nothing: the default style gives "N",
// and a bold white font without a size gives "T1/FFFFFF/|N".
QString style_key(const Style& s) {
  QString key;
  if (s.fill) key += QStringLiteral("F%1/%2|").arg(s.fill->pattern, s.fill->fg_color);
  if (s.font)
    key += QStringLiteral("T%1/%2/%3|")
               .arg(s.font->bold ? 1 : 0)
               .arg(s.font->color, s.font->size ? QString::number(*s.font->size) : QString());
  if (s.alignment) key += QStringLiteral("A%1/%2|").arg(s.alignment->vertical).arg(s.alignment->wrap_text ? 1 : 0);
  if (s.border) key += QStringLiteral("B%1/%2|").arg(s.border->bottom_style, s.border->bottom_color);
  return key + QStringLiteral("N") + s.number_format;
}

// Text that is not hexadecimal gives 0, which is black.
lxw_color_t rgb(const QString& hex) { return static_cast<lxw_color_t>(hex.toUInt(nullptr, 16)); }

// Excel's own longest cell text.
constexpr qsizetype MAX_CELL_TEXT = 32767;

// A cell's text as the writer can take it. The writer escapes control
// characters in cells its own way ("_x0007_"), so they stay; a NUL would end
// its C string there, and U+FFFE, U+FFFF or half a surrogate pair would make
// the sheet no XML at all.
QByteArray cell_text(const QString& text) {
  // The cut comes before the cleaning because it can split a surrogate pair, and the half left at
  // the end must not reach the sheet.
  return xml_chars::clean(text.left(MAX_CELL_TEXT), xml_chars::Controls::Keep).toUtf8();
}

// Days since Excel's 1900 epoch, as written for dates after 1 March 1900.
double serial(const QDate& d) { return static_cast<double>(QDate(1899, 12, 30).daysTo(d)); }

// Dates are written as plain day numbers, so without a date format 5 April 2024 would show as
// 45387.
const QString DEFAULT_DATE_FORMAT = QStringLiteral("yyyy-mm-dd");

// Creates each writer format once per workbook and hands it out again for equal styles. The
// formats belong to the lxw_workbook, so an instance serves one book and must not outlive it or
// the style table.
class Formats {
 public:
  Formats(lxw_workbook* wb, const StyleTable& styles) : wb_(wb), styles_(styles) {}

  lxw_format* get(int id, bool date) {
    // A null format means the writer's default, so unstyled cells need no format. A date goes on,
    // since it needs at least a number format.
    if (id == 0 && !date) return nullptr;
    // Works on a copy, so the date format added below does not change the style in the shared
    // table.
    Style s = styles_.at(id);
    if (date && s.number_format.isEmpty()) s.number_format = DEFAULT_DATE_FORMAT;
    // The key is taken after the date format is filled in, so one style number used for both text
    // and dates gets two separate formats.
    const QString key = style_key(s);
    const auto known = made_.find(key);
    if (known != made_.end()) return known->second;
    lxw_format* f = workbook_add_format(wb_);
    if (s.fill) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, rgb(s.fill->fg_color));
    }
    if (s.font) {
      if (s.font->bold) format_set_bold(f);
      if (!s.font->color.isEmpty()) format_set_font_color(f, rgb(s.font->color));
      if (s.font->size) format_set_font_size(f, *s.font->size);
    }
    if (s.alignment) {
      if (s.alignment->vertical == u"center") format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
      if (s.alignment->wrap_text) format_set_text_wrap(f);
    }
    if (s.border && s.border->bottom_style == u"thin") {
      format_set_bottom(f, LXW_BORDER_THIN);
      format_set_bottom_color(f, rgb(s.border->bottom_color));
    }
    if (!s.number_format.isEmpty()) format_set_num_format(f, s.number_format.toUtf8().constData());
    made_.emplace(key, f);
    return f;
  }

 private:
  lxw_workbook* wb_;
  const StyleTable& styles_;
  std::map<QString, lxw_format*> made_;
};

void write_cell(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const Cell& cell, Formats& formats) {
  if (const auto* text = std::get_if<QString>(&cell.value)) {
    lxw_format* f = formats.get(cell.style, false);
    const QByteArray written = cell_text(*text);
    // Tested after cleaning, so text made up only of dropped characters counts as empty too. An
    // empty cell is written only when it has a format to show, such as a fill or border.
    if (written.isEmpty()) {
      if (f) worksheet_write_blank(ws, r, c, f);
      return;
    }
    worksheet_write_string(ws, r, c, written.constData(), f);
  } else if (const auto* number = std::get_if<double>(&cell.value)) {
    worksheet_write_number(ws, r, c, *number, formats.get(cell.style, false));
  } else if (const auto* whole = std::get_if<qint64>(&cell.value)) {
    // Excel numbers are doubles, so whole numbers beyond 2^53 (9007199254740992) may be rounded.
    worksheet_write_number(ws, r, c, static_cast<double>(*whole), formats.get(cell.style, false));
  } else if (const auto* date = std::get_if<QDate>(&cell.value); date && date->isValid()) {
    // An invalid date fails this test and falls to the last branch, which keeps the cell's style
    // but writes no value.
    worksheet_write_number(ws, r, c, serial(*date), formats.get(cell.style, true));
  } else if (lxw_format* f = formats.get(cell.style, false)) {
    worksheet_write_blank(ws, r, c, f);
  }
}

void write_sheet(lxw_workbook* book, const Sheet& sheet, Formats& formats) {
  lxw_worksheet* ws = workbook_add_worksheet(book, sheet.title.toUtf8().constData());
  // The writer returns null for a name it rejects, such as a duplicate or one longer than 31
  // characters.
  if (!ws) throw OSError(QStringLiteral("The workbook could not take a sheet named \"%1\".").arg(sheet.title));
  for (const auto& [col, width] : sheet.widths)
    worksheet_set_column(ws, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1), width, nullptr);
  for (const auto& [row, height] : sheet.heights) worksheet_set_row(ws, static_cast<lxw_row_t>(row - 1), height, nullptr);
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    const auto& row = sheet.rows[r];
    for (std::size_t c = 0; c < row.size(); ++c)
      write_cell(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), row[c], formats);
  }
  // Merges come after the cells because the merge call writes the whole range itself: the text
  // into the top-left cell and formatted blanks into the others. Done earlier, the cell loop would
  // write over them.
  for (const Range& m : sheet.merges) {
    const Cell* first = find_cell(sheet, m.first_row, m.first_col);
    const QString* text = first ? std::get_if<QString>(&first->value) : nullptr;
    worksheet_merge_range(ws, static_cast<lxw_row_t>(m.first_row - 1), static_cast<lxw_col_t>(m.first_col - 1),
                          static_cast<lxw_row_t>(m.last_row - 1), static_cast<lxw_col_t>(m.last_col - 1),
                          text ? cell_text(*text).constData() : "",
                          formats.get(first ? first->style : 0, false));
  }
  if (sheet.freeze) {
    int col = 0;
    int row = 0;
    // Letters build the column in base 26 and digits the row: "A2" gives column 1, row 2 and so
    // freezes the heading row alone, while "AB12" gives column 1 * 26 + 2 = 28, row 12.
    for (QChar ch : *sheet.freeze) {
      if (ch.isLetter()) col = col * 26 + (ch.toUpper().unicode() - u'A' + 1);
      else row = row * 10 + ch.digitValue();
    }
    worksheet_freeze_panes(ws, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1));
  }
  if (sheet.auto_filter) {
    const Range& a = *sheet.auto_filter;
    worksheet_autofilter(ws, static_cast<lxw_row_t>(a.first_row - 1), static_cast<lxw_col_t>(a.first_col - 1),
                         static_cast<lxw_row_t>(a.last_row - 1), static_cast<lxw_col_t>(a.last_col - 1));
  }
  for (const ListValidation& v : sheet.validations) {
    std::vector<QByteArray> items;
    // The writer puts a list's items into the sheet unescaped, control
    // characters too: they go with the rest XML cannot hold.
    for (const QString& item : v.items) items.push_back(xml_chars::clean(item).toUtf8());
    // The pointers are taken only once items is complete, since a growing vector could move what
    // they point at. items must live until the call below, and the closing null marks the end of
    // the list.
    std::vector<char*> list;
    for (QByteArray& item : items) list.push_back(item.data());
    list.push_back(nullptr);
    lxw_data_validation dv{};
    dv.validate = LXW_VALIDATION_TYPE_LIST;
    dv.value_list = list.data();
    dv.ignore_blank = v.allow_blank ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
    worksheet_data_validation_range(ws, static_cast<lxw_row_t>(v.first_row - 1), static_cast<lxw_col_t>(v.first_col - 1),
                                    static_cast<lxw_row_t>(v.last_row - 1), static_cast<lxw_col_t>(v.last_col - 1), &dv);
  }
}

}  // namespace

// Registers the default style under its key as well, so that interning a plain style gives 0, the
// number Formats::get treats as unformatted.
StyleTable::StyleTable() {
  styles_.push_back(Style{});
  ids_.insert(style_key(Style{}), 0);
}

// Adding a style can move the stored ones, so a reference from at() or style_of must not be used
// after this call; restyle and fmt work on copies.
int StyleTable::intern(const Style& style) {
  const QString key = style_key(style);
  const auto known = ids_.constFind(key);
  if (known != ids_.constEnd()) return *known;
  styles_.push_back(style);
  const int id = static_cast<int>(styles_.size()) - 1;
  ids_.insert(key, id);
  return id;
}

Sheet& add_sheet(Workbook& wb, const QString& title) {
  Sheet& ws = wb.sheets.emplace_back();
  ws.title = title;
  ws.styles = wb.styles;
  return ws;
}

// The new row's cells start with style 0. The size after the push is already the row's number
// counted from 1.
int append(Sheet& ws, const std::vector<Value>& values) {
  std::vector<Cell> row;
  row.reserve(values.size());
  for (const Value& v : values) row.push_back({v, 0});
  ws.rows.push_back(std::move(row));
  return static_cast<int>(ws.rows.size());
}

// Row and column must be at least 1. The reference holds only until the sheet gains rows or this
// row gains cells, as both are vectors that may move.
Cell& cell(Sheet& ws, int row, int col) {
  if (ws.rows.size() < static_cast<std::size_t>(row)) ws.rows.resize(static_cast<std::size_t>(row));
  auto& cells = ws.rows[static_cast<std::size_t>(row - 1)];
  if (cells.size() < static_cast<std::size_t>(col)) cells.resize(static_cast<std::size_t>(col));
  return cells[static_cast<std::size_t>(col - 1)];
}

// Unlike cell, this never grows the sheet: a position outside the stored cells gives null.
const Cell* find_cell(const Sheet& ws, int row, int col) {
  if (row < 1 || col < 1 || ws.rows.size() < static_cast<std::size_t>(row)) return nullptr;
  const auto& cells = ws.rows[static_cast<std::size_t>(row - 1)];
  return cells.size() < static_cast<std::size_t>(col) ? nullptr : &cells[static_cast<std::size_t>(col - 1)];
}

int max_row(const Sheet& ws) { return static_cast<int>(ws.rows.size()); }

// Rows can differ in length, so the widest one decides; a sheet without rows gives 0.
int max_column(const Sheet& ws) {
  std::size_t widest = 0;
  for (const auto& row : ws.rows) widest = std::max(widest, row.size());
  return static_cast<int>(widest);
}

const Style& style_of(const Sheet& ws, const Cell& c) { return ws.styles->at(c.style); }

// There is no zero digit in column letters, hence the col - 1 in both steps. For 28 the rest is 1
// (B) and col becomes 1, which gives A in front: "AB". Zero or less gives empty text.
QString column_letter(int col) {
  QString letters;
  while (col > 0) {
    const int rest = (col - 1) % 26;
    letters.prepend(QChar(u'A' + rest));
    col = (col - 1) / 26;
  }
  return letters;
}

void save(const Workbook& wb, const QString& path) {
  // The bytes are complete before the target is touched, so an error while building the sheets
  // leaves the existing file as it was. Formats is made inside the callback because its formats
  // belong to that one book.
  const QByteArray bytes = workbook_bytes(path, [&wb](lxw_workbook* book) {
    Formats formats(book, *wb.styles);
    for (const Sheet& sheet : wb.sheets) write_sheet(book, sheet, formats);
  });
  // The user's document: it keeps the access the file it replaces had.
  file_io::write_atomic(path, bytes, file_io::Access::Usual);
}

}  // namespace zel::report

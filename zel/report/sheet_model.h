#pragma once
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// A workbook held in memory until it is saved. The XLSX writer fixes a cell's
// format when the cell is written, while the workbook's sheets style cells
// after writing them (fills per row, then borders and number formats over the
// finished sheet); so cells and their styles live here first and go to the
// writer in one pass at save time. Rows and columns count from 1.
namespace zel::report {

// A cell's value: nothing, text (never read as a formula), a floating number,
// a whole number or a date.
using Value = std::variant<std::monostate, QString, double, qint64, QDate>;

struct Fill {
  QString pattern;   // "solid"
  QString fg_color;  // six hexadecimal RGB digits
  bool operator==(const Fill&) const = default;
};

struct Font {
  bool bold = false;
  QString color;  // empty: the default colour
  std::optional<double> size;
  bool operator==(const Font&) const = default;
};

struct Border {
  QString bottom_style;  // "thin"; only the bottom edge is ever drawn
  QString bottom_color;
  bool operator==(const Border&) const = default;
};

struct Alignment {
  QString vertical;  // "center" or empty
  bool wrap_text = false;
  bool operator==(const Alignment&) const = default;
};

struct Style {
  std::optional<Fill> fill;
  std::optional<Font> font;
  std::optional<Alignment> alignment;
  std::optional<Border> border;
  QString number_format;  // empty: General
  bool operator==(const Style&) const = default;
};

// Distinct styles, each once; a cell refers to one by its position. Position
// 0 is the default style.
class StyleTable {
 public:
  StyleTable();
  int intern(const Style& style);
  const Style& at(int id) const { return styles_[static_cast<std::size_t>(id)]; }
  int size() const { return static_cast<int>(styles_.size()); }

 private:
  std::vector<Style> styles_;
  QHash<QString, int> ids_;
};

struct Cell {
  Value value;
  int style = 0;
};

struct ListValidation {
  int first_row, first_col, last_row, last_col;
  QStringList items;
  bool allow_blank = true;
};

struct Range {
  int first_row, first_col, last_row, last_col;
  bool operator==(const Range&) const = default;
};

struct Sheet {
  QString title;
  std::shared_ptr<StyleTable> styles;  // shared with the workbook and its other sheets
  std::vector<std::vector<Cell>> rows;
  std::map<int, double> widths;        // column -> width in character units
  std::map<int, double> heights;       // row -> height in points
  std::optional<QString> freeze;       // top-left cell of the scrolling pane, e.g. "A2"
  std::optional<Range> auto_filter;
  std::vector<ListValidation> validations;
  std::vector<Range> merges;
};

struct Workbook {
  std::shared_ptr<StyleTable> styles = std::make_shared<StyleTable>();
  std::deque<Sheet> sheets;  // a deque keeps references to sheets valid
};

// A new sheet named `title` after the existing ones.
Sheet& add_sheet(Workbook& wb, const QString& title);

// Writes `values` as a new row below the last used row; every value makes a
// cell, empty ones included. Returns the new row's number.
int append(Sheet& ws, const std::vector<Value>& values);

// The cell at (row, col), made (empty) when it does not exist yet.
Cell& cell(Sheet& ws, int row, int col);
const Cell* find_cell(const Sheet& ws, int row, int col);

int max_row(const Sheet& ws);
int max_column(const Sheet& ws);

const Style& style_of(const Sheet& ws, const Cell& c);
// Replaces the cell's style by `change` applied to a copy of it.
template <typename Change>
void restyle(Sheet& ws, int row, int col, Change&& change) {
  Cell& c = cell(ws, row, col);
  Style s = ws.styles->at(c.style);
  change(s);
  c.style = ws.styles->intern(s);
}

// The column letters: 1 -> A, 26 -> Z, 27 -> AA.
QString column_letter(int col);

// Writes the workbook to `path` through a sibling temporary file, replacing a
// file of that name only once the new one is complete. OSError on failure.
void save(const Workbook& wb, const QString& path);

}  // namespace zel::report

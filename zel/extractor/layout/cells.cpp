#include "zel/extractor/layout/cells.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <set>

#include "zel/extractor/layout/amount_words.h"
#include "zel/pycompat/pyre.h"

namespace zel::extractor {

namespace {

constexpr double LEFT_OF_AMOUNT_SLACK = 0.5;

bool is_amount_field(const QString& name) {
  // Asked for every column of every line: one hashed look-up, not two searches.
  static const QSet<QString> fields = [] {
    QSet<QString> out(NUMERIC.begin(), NUMERIC.end());
    out.unite(QSet<QString>(SCHED_NUM.begin(), SCHED_NUM.end()));
    return out;
  }();
  return fields.contains(name);
}

bool numish(const QString& text) {
  return plain_word(text) ? plain_numish(text) : pyre::match(NUMISH, text).has_value();
}

// The front of an amount that OCR cut off after a grouping comma ("13,81,"
// of 13,81,732.73): it belongs to the amount that follows it.
bool grouping_fragment(const QString& text) {
  static const QRegularExpression re = pyre::compile(QStringLiteral(R"(^\(?-?\d[\d,]*,$)"));
  return plain_word(text) ? plain_grouping_fragment(text) : pyre::match(re, text).has_value();
}

// The cell's words joined by blanks, except that in an amount cell a
// grouping fragment is joined to the amount after it.
QString cell_text(bool amount, const QStringList& words) {
  if (!amount) return words.join(QLatin1Char(' '));
  QString out;
  for (qsizetype i = 0; i < words.size(); ++i) {
    if (i > 0 && !grouping_fragment(words[i - 1])) out += QLatin1Char(' ');
    out += words[i];
  }
  return out;
}

bool has_digit(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

struct Placed {
  const Word* word;
  std::size_t col;  // index into the column list
  bool numish;      // the word reads as a number, a side or a currency
};

// The nearest text column before the amount column at `col`, when the word
// stands left of the column's printed amounts.
std::optional<std::size_t> text_home(const std::vector<Placed>& placed, const Placed& p,
                                     const std::vector<bool>& amount_col) {
  std::optional<double> amounts_left;
  for (const Placed& q : placed)
    if (q.col == p.col && q.numish && has_digit(q.word->text))
      amounts_left = std::min(amounts_left.value_or(q.word->x0), q.word->x0);
  if (!amounts_left || p.word->x1 > *amounts_left + LEFT_OF_AMOUNT_SLACK) return std::nullopt;
  for (std::size_t k = p.col; k-- > 0;)
    if (!amount_col[k]) return k;
  return std::nullopt;
}

QString without_blanks(const QString& text) {
  QString out;
  for (QChar c : text)
    if (!c.isSpace()) out += c;
  return out;
}

}  // namespace

const QRegularExpression NUMISH = pyre::compile(
    QString::fromUtf8(R"(^\+?\(?-?[\d,]*\d(\.\d{1,2})?\)?(cr|dr|\((cr|dr)\))?\.?$|^(cr|dr|cr\.|dr\.|\(cr\)|\(dr\)|-|\+|₹|rs\.?|inr)$)"),
    pyre::IGNORECASE);

CellMap _split(const Line& line, const std::vector<Column>& cols) {
  std::vector<bool> amount_col(cols.size());
  for (std::size_t k = 0; k < cols.size(); ++k) amount_col[k] = is_amount_field(cols[k].name);
  // Only words in amount columns are asked whether they read as numbers.
  std::vector<Placed> placed;
  for (const Word& w : line) {
    const double xc = w.xc();
    for (std::size_t k = 0; k < cols.size(); ++k)
      if (cols[k].left <= xc && xc < cols[k].right) {
        placed.push_back({&w, k, amount_col[k] && numish(w.text)});
        break;
      }
  }

  std::vector<Placed> homed = placed;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    if (!amount_col[p.col] || p.numish || grouping_fragment(p.word->text)) continue;
    if (const std::optional<std::size_t> home = text_home(placed, p, amount_col)) homed[i].col = *home;
  }

  // Columns of one name share a cell: each column finds its cell once.
  struct Cell {
    const QString* field;
    bool amount;
    QStringList words;
    bool confirmed = true;  // every word spelt from the page's confirmed shapes
  };
  std::vector<Cell> texts;  // in the order fields first got a word
  std::vector<int> cell_of(cols.size(), -1);
  std::set<QString> low_conf;
  for (const Placed& p : homed) {
    int& slot = cell_of[p.col];
    if (slot < 0) {
      const QString& field = cols[p.col].name;
      const auto it = std::find_if(texts.begin(), texts.end(), [&field](const Cell& c) { return *c.field == field; });
      slot = int(it - texts.begin());
      if (it == texts.end()) texts.push_back({&field, amount_col[p.col], {}});
    }
    texts[std::size_t(slot)].words << p.word->text;
    texts[std::size_t(slot)].confirmed = texts[std::size_t(slot)].confirmed && p.word->confirmed;
    if (p.word->conf < LOW_CONF && amount_col[p.col]) low_conf.insert(cols[p.col].name);
  }

  CellMap cells = CellMap::object();
  QStringList confirmed;
  for (const Cell& c : texts) {
    cells[c.field->toStdString()] = cell_text(c.amount, c.words).toStdString();
    if (c.amount && c.confirmed) confirmed << *c.field;
  }
  if (!low_conf.empty())
    cells["_lowconf"] = QStringList(low_conf.begin(), low_conf.end()).join(QLatin1Char(',')).toStdString();
  if (!confirmed.isEmpty()) cells["_confirmed"] = confirmed.join(QLatin1Char(',')).toStdString();
  return cells;
}

bool has_amount_cells(const CellMap& cells) {
  static const QRegularExpression trailing_stops = pyre::compile(QStringLiteral("\\.+$"));
  for (const QString& field : NUMERIC) {
    const std::string key = field.toStdString();
    const QString raw = cells.contains(key) && cells[key].is_string()
                            ? QString::fromStdString(cells[key].get<std::string>())
                            : QString();
    QString text = without_blanks(raw);
    text.remove(trailing_stops);
    text.remove(QStringLiteral("(Cr)"));
    text.remove(QStringLiteral("(Dr)"));
    text.remove(QStringLiteral("Cr"));
    text.remove(QStringLiteral("Dr"));
    if (is_amount_word(text)) return true;
  }
  return false;
}

}  // namespace zel::extractor

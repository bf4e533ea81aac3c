#include "zel/sheet_import/csv_reader.h"

#include <map>

namespace zel::sheet_import {
namespace {

// The sample's lines; a quoted field's line breaks stay inside it.
QStringList sample_lines(const QString& sample, QChar quote) {
  QStringList lines;
  QString line;
  bool quoted = false;
  for (qsizetype i = 0; i < sample.size(); ++i) {
    const QChar c = sample[i];
    if (c == quote) quoted = !quoted;
    if (!quoted && (c == u'\n' || c == u'\r')) {
      if (c == u'\r' && i + 1 < sample.size() && sample[i + 1] == u'\n') ++i;
      lines.append(line);
      line.clear();
      continue;
    }
    line.append(c);
  }
  if (!line.isEmpty()) lines.append(line);
  return lines;
}

// Occurrences of the delimiter outside quoted stretches.
int count_outside_quotes(const QString& line, QChar delimiter, QChar quote, int* followed_by_space) {
  int count = 0;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (line[i] == quote) {
      quoted = !quoted;
    } else if (!quoted && line[i] == delimiter) {
      ++count;
      if (i + 1 < line.size() && line[i + 1] == u' ') ++*followed_by_space;
    }
  }
  return count;
}

}  // namespace

// The delimiter is the candidate that splits the most lines into the same
// number of fields; a preamble of free text above the table does not sway it,
// and ties go to the earlier candidate.
std::optional<Dialect> sniff(const QString& sample, const QString& delimiters) {
  if (sample.isEmpty()) return std::nullopt;
  const QChar quote = u'"';
  const QStringList lines = sample_lines(sample, quote);
  std::optional<Dialect> best;
  int best_lines = 0;
  for (QChar delimiter : delimiters) {
    std::map<int, int> lines_per_count;
    int occurrences = 0;
    int spaced = 0;
    for (const QString& line : lines) {
      const int count = count_outside_quotes(line, delimiter, quote, &spaced);
      occurrences += count;
      if (count > 0) ++lines_per_count[count];
    }
    int modal_lines = 0;
    for (const auto& [count, n] : lines_per_count) modal_lines = std::max(modal_lines, n);
    if (modal_lines > best_lines) {
      best_lines = modal_lines;
      Dialect dialect;
      dialect.delimiter = delimiter;
      dialect.skipinitialspace = delimiter != u' ' && occurrences > 0 && spaced == occurrences;
      best = dialect;
    }
  }
  return best;
}

// Follows the usual CSV reading rules: a quote opens a quoted field only at the
// start of a field; a quote inside an unquoted field is kept as it is; after a
// closing quote, anything but a delimiter or line end is kept as text.
RecordReader::RecordReader(const Dialect& dialect, const std::function<void(const QString&)>& on_field,
                           const std::function<void()>& record_end)
    : d_(dialect), on_field_(on_field), record_end_(record_end) {}

void RecordReader::end_field() {
  on_field_(field_);
  field_.resize(0);  // keeps its room for the next
}

void RecordReader::read(QStringView text) {
  const Dialect& d = d_;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool newline = c == u'\n' || c == u'\r';
    if (newline && state_ != State::InQuoted) {
      if (state_ != State::RecordStart) {
        end_field();
        record_end_();
      } else if (c == u'\n' || i + 1 >= text.size() || text[i + 1] != u'\n') {
        record_end_();  // an empty line
      } else {
        continue;  // \r of \r\n on an empty line: its \n closes the record
      }
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      state_ = State::RecordStart;
      continue;
    }
    switch (state_) {
      case State::RecordStart:
      case State::FieldStart:
        if (c == d.quotechar) {
          state_ = State::InQuoted;
        } else if (c == d.delimiter) {
          end_field();
          state_ = State::FieldStart;
        } else if (c == u' ' && d.skipinitialspace) {
          state_ = State::FieldStart;
        } else {
          field_.append(c);
          state_ = State::InField;
        }
        break;
      case State::InField:
        if (c == d.delimiter) {
          end_field();
          state_ = State::FieldStart;
        } else {
          field_.append(c);
        }
        break;
      case State::InQuoted:
        if (c == d.quotechar) {
          state_ = d.doublequote ? State::QuoteInQuoted : State::InField;
        } else {
          field_.append(c);
        }
        break;
      case State::QuoteInQuoted:
        if (c == d.quotechar) {
          field_.append(c);
          state_ = State::InQuoted;
        } else if (c == d.delimiter) {
          end_field();
          state_ = State::FieldStart;
        } else {
          field_.append(c);
          state_ = State::InField;
        }
        break;
    }
  }
}

void RecordReader::finish() {
  if (state_ != State::RecordStart) {
    end_field();
    record_end_();
  }
  state_ = State::RecordStart;
}

void read_records(const QString& text, const Dialect& dialect, const std::function<void(const QString&)>& on_field,
                  const std::function<void()>& record_end) {
  RecordReader reader(dialect, on_field, record_end);
  reader.read(text);
  reader.finish();
}

std::vector<QStringList> split_records(const QString& text, const Dialect& dialect) {
  std::vector<QStringList> records;
  QStringList record;
  // A field is kept at its own length: a text grown a character at a time
  // would otherwise hold up to twice its size.
  read_records(
      text, dialect,
      [&](const QString& field) { record.append(field.isEmpty() ? QString() : QString(field.constData(), field.size())); },
      [&] {
        record.squeeze();
        records.push_back(std::move(record));
        record = QStringList();
      });
  return records;
}

}  // namespace zel::sheet_import

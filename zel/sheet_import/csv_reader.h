#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace zel::sheet_import {

// How a separated text is written.
struct Dialect {
  QChar delimiter = u',';
  QChar quotechar = u'"';
  bool doublequote = true;        // "" inside a quoted field stands for one "
  bool skipinitialspace = false;  // blanks right after a delimiter are dropped
};

// Guesses the dialect from a sample, considering only the given delimiters;
// none when no delimiter can be settled.
std::optional<Dialect> sniff(const QString& sample, const QString& delimiters);

// Reads a separated text's records in order as the text is given, a piece at
// a time, so that a long file need not be held whole: each field's text to
// `on_field`, then the end of its record to `record_end`, as read_records
// does. A piece ends just after a line feed, or is the text's last; finish()
// ends the text.
class RecordReader {
public:
  RecordReader(const Dialect& dialect, const std::function<void(const QString&)>& on_field,
               const std::function<void()>& record_end);
  void read(QStringView piece);
  void finish();

private:
  enum class State { RecordStart, FieldStart, InField, InQuoted, QuoteInQuoted };
  void end_field();

  Dialect d_;
  std::function<void(const QString&)> on_field_;
  std::function<void()> record_end_;
  QString field_;
  State state_ = State::RecordStart;
};

// Reads the text's records in order: each field's text to `on_field`, then the
// end of its record to `record_end`. A quoted field may hold delimiters and
// line breaks, and an empty line is a record without fields. The text given
// to `on_field` is good only for the call.
void read_records(const QString& text, const Dialect& dialect, const std::function<void(const QString&)>& on_field,
                  const std::function<void()>& record_end);

// The records read_records reads, each a list of its fields.
std::vector<QStringList> split_records(const QString& text, const Dialect& dialect);

}  // namespace zel::sheet_import

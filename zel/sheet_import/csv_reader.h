#pragma once
#include <QString>
#include <QStringList>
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

// Splits the text into records; a quoted field may hold delimiters and line
// breaks, and an empty line gives an empty record.
std::vector<QStringList> split_records(const QString& text, const Dialect& dialect);

}  // namespace zel::sheet_import

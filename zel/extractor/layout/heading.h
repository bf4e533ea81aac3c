#pragma once
// Naming a printed column heading as a table field, and judging whether a set
// of fields holds enough amount columns to read statement lines from.
#include <QString>
#include <QStringList>
#include <optional>

namespace zel::extractor {

// The field a heading label names, or absent. Tries the configured headings,
// the exact vocabulary, the built-in rules, and last the built-in rules again
// on the label with OCR-misread words repaired.
std::optional<QString> _classify(const QString& label);

// Debit and credit; or amount with a Dr/Cr or balance column; or balance with
// debit or credit.
bool _money_ok(const QStringList& names);

// The word of HDR_VOCAB closest to a lower-case heading word (similarity ratio
// at least 0.75; of equal ratios the word that sorts last), or absent.
std::optional<QString> _closest_vocab_word(const QString& core);

}  // namespace zel::extractor

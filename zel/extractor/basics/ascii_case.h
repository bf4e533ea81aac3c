#pragma once
// ASCII words found in a text ignoring case by walking its characters: the
// many words and lines of a statement asked about are spared a pattern match.
#include <QLatin1StringView>
#include <QStringView>
#include <vector>

namespace zel::extractor {

// Whether text[at..] starts with `word` (lower-case ASCII), ASCII letters
// matched in either case.
bool starts_with_ignoring_case(QStringView text, qsizetype at, QLatin1StringView word);

// Whether `text` holds any of `keys` (lower-case ASCII), ASCII letters
// matched in either case.
bool holds_any_ignoring_case(QStringView text, const std::vector<QLatin1StringView>& keys);

}  // namespace zel::extractor

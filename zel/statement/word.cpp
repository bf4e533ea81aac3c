/*
 * Keeps a fixed table of words and turns a text into its one-byte position there and back.
 * Constructors search the table once, so later comparisons of two words compare just their
 * positions.
 */
#include "zel/statement/word.h"

#include <array>
#include <stdexcept>

namespace zel::models {

namespace {

// Every word a line's source, origin or status may be, the empty one first.
const std::array<QString, 9>& words() {
  // Built on first use, so static objects elsewhere can construct words early. The empty string
  // must stay at position 0, which the default constructor and isEmpty rely on.
  static const std::array<QString, 9> all{QString(),
                                          QStringLiteral("text"),
                                          QStringLiteral("ocr"),
                                          QStringLiteral("sheet"),
                                          QStringLiteral("gap"),
                                          QStringLiteral("added"),
                                          QStringLiteral("pdf"),
                                          QStringLiteral("ok"),
                                          QStringLiteral("review")};
  return all;
}

// Matching is exact, so "OCR" throws while "ocr" gives 2.
template <class Text>
std::uint8_t index_of(Text text) {
  const auto& all = words();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == text) return static_cast<std::uint8_t>(i);
  throw std::invalid_argument("not a word a statement line holds: " + text.toString().toStdString());
}

}  // namespace

Word::Word(QStringView text) : index_(index_of(text)) {}

Word::Word(QLatin1String text) : index_(index_of(text)) {}

const QString& Word::text() const { return words()[index_]; }

}  // namespace zel::models

#pragma once
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace zel::models {

// One of the few words that tell where a statement line came from and how it
// stands (its source, origin and status): a byte in the line rather than a
// string of its own, for a year's download holds a few hundred thousand
// lines. It reads, compares and converts as the word's text does, so every
// record and report writes the same text; any other text is a fault of the
// program and is refused.
class Word {
public:
  Word() = default;  // the empty word
  Word(QStringView text);                                      // NOLINT(google-explicit-constructor)
  Word(const QString& text) : Word(QStringView(text)) {}       // NOLINT(google-explicit-constructor)
  Word(QLatin1String text);                                    // NOLINT(google-explicit-constructor)
  Word(const char* text) : Word(QLatin1String(text)) {}        // NOLINT(google-explicit-constructor)

  const QString& text() const;
  operator QString() const { return text(); }  // NOLINT(google-explicit-constructor)
  bool isEmpty() const { return index_ == 0; }

  friend bool operator==(Word a, Word b) { return a.index_ == b.index_; }
  friend bool operator==(Word a, const QString& b) { return a.text() == b; }
  friend bool operator==(Word a, QStringView b) { return a.text() == b; }
  friend bool operator==(Word a, QLatin1String b) { return a.text() == b; }
  friend bool operator==(Word a, const char* b) { return a.text() == QLatin1String(b); }

private:
  std::uint8_t index_ = 0;
};

}  // namespace zel::models

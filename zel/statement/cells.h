#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// The cells of a statement line as printed (its texts, the row it was read
// from, the first reading the user corrected), keyed by name in the order
// they were set. A year's download holds a few hundred thousand lines, and a
// JSON object of a few short texts takes more than the line itself: here they
// are one block of bytes, the names the readers use one byte each, a text
// kept as its UTF-8 bytes and any other value as its MessagePack. Where they
// leave the program (a record, a report, a stored correction) they are JSON.
namespace zel::models {

class Cells {
public:
  Cells() = default;
  // The members of a JSON object; anything but an object gives no cells.
  Cells(const nlohmann::ordered_json &object); // NOLINT(google-explicit-constructor):
                                               // cells are written as JSON
  Cells(const Cells &other);
  Cells(Cells &&) noexcept = default;
  Cells &operator=(const Cells &other);
  Cells &operator=(Cells &&) noexcept = default;

  bool empty() const { return !bytes_; }
  bool contains(std::string_view key) const;
  // The cell's value; none when there is no such cell.
  std::optional<nlohmann::ordered_json> get(std::string_view key) const;
  // The cell's text; none when there is no such cell or it holds no text.
  std::optional<QString> text(std::string_view key) const;
  // Sets the cell, in its place when there is one, else after the others.
  void set(std::string_view key, const nlohmann::ordered_json &value);
  void set_text(std::string_view key, std::string_view text);
  void erase(std::string_view key);

  // The cells as a JSON object, in order.
  nlohmann::ordered_json json() const;

  // Same cells, same values, in the same order.
  bool operator==(const Cells &other) const;

private:
  void replace(std::string_view key, const std::string &value);

  // A 4-byte length, then the cells; none when there are none.
  std::unique_ptr<char[]> bytes_;
};

} // namespace zel::models

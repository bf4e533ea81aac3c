/*
 * Keeps a record's named values in one heap block: a 32-bit byte count, then the cells back to
 * back, each a name, a tag and a value. Reading scans the block from the front and decodes only
 * the values asked for. A change writes all cells into a new string and swaps in a new block made
 * from it. No cells means no block, so the pointer is then null.
 */
#include "zel/statement/cells.h"

#include <array>
#include <cstring>
#include <string>

namespace zel::models {

namespace {

using Json = nlohmann::ordered_json;

// The names the readers give their cells, each written as its place here
// (from 1); any other name is written as a 0, its length and its bytes.
constexpr std::array<std::string_view, 16> NAMES{
    "row",        "date",
    "value_date", "narration",
    "ref",        "debit",
    "credit",     "amount",
    "drcr",       "serial",
    "balance",    "sheet",
    "narr_conf",  "narr_least_conf",
    "_orig",      "_added"};

// How a value is held: a text as its bytes, a whole number as a varint,
// anything else as its MessagePack.
constexpr char TEXT = 'S';
constexpr char WHOLE = 'I';
constexpr char PACKED = 'M';

// The count in front covers the cells alone, not these bytes themselves.
constexpr std::size_t HEAD = sizeof(std::uint32_t);

// Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes 0xAC 0x02.
void put_varint(std::string &out, std::uint64_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7F) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

// Leaves `at` just past the number. It must start on one written by put_varint, since only a byte
// with a clear high bit ends the loop.
std::uint64_t take_varint(const char *bytes, std::size_t &at) {
  std::uint64_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    n |= std::uint64_t(byte & 0x7F) << shift;
    if (!(byte & 0x80))
      return n;
  }
}

// A listed name takes one byte ("date" is 2), while "memo" takes six: 0, 4 and its letters. A name
// has just one encoding, which the bytewise comparison of Cells relies on.
void put_key(std::string &out, std::string_view key) {
  for (std::size_t i = 0; i < NAMES.size(); ++i)
    if (NAMES[i] == key) {
      out.push_back(static_cast<char>(i + 1));
      return;
    }
  out.push_back(0);
  put_varint(out, key.size());
  out.append(key);
}

void put_bytes(std::string &out, char tag, std::string_view bytes) {
  out.push_back(tag);
  put_varint(out, bytes.size());
  out.append(bytes);
}

std::string encoded_text(std::string_view text) {
  std::string out;
  put_bytes(out, TEXT, text);
  return out;
}

std::string encoded(const Json &value) {
  if (value.is_string())
    return encoded_text(value.get_ref<const std::string &>());
  std::string out;
  // is_number_integer() holds for unsigned numbers too. Those go to MessagePack, so that signed
  // and unsigned both come back as the type they were.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    const auto n = value.get<std::int64_t>();
    out.push_back(WHOLE);
    // Zigzag, so that small negative numbers stay short: 5 becomes 10 and -3 becomes 5.
    put_varint(out, (std::uint64_t(n) << 1) ^ std::uint64_t(n >> 63));
    return out;
  }
  const std::vector<std::uint8_t> packed = Json::to_msgpack(value);
  put_bytes(out, PACKED,
            std::string_view(reinterpret_cast<const char *>(packed.data()),
                             packed.size()));
  return out;
}

// One cell as it lies in the bytes: its name, and its value from its tag to
// the end of the cell.
struct Entry {
  // Both are views, the key into NAMES or the block and the value into the block, so they end with
  // the block.
  std::string_view key;
  std::string_view value;
};

Entry take_entry(const char *bytes, std::size_t &at) {
  Entry e;
  const auto name = static_cast<unsigned char>(bytes[at++]);
  if (name != 0) {
    e.key = NAMES[name - 1];
  } else {
    const std::size_t n = take_varint(bytes, at);
    e.key = std::string_view(bytes + at, n);
    at += n;
  }
  const std::size_t from = at;
  const char tag = bytes[at++];
  // For a WHOLE this is the number itself, and the cell ends here; for the other tags it is the
  // length of the bytes that follow.
  const std::uint64_t n = take_varint(bytes, at);
  if (tag != WHOLE)
    at += n;
  e.value = std::string_view(bytes + from, at - from);
  return e;
}

// A value's bytes after its tag and length.
std::string_view payload(std::string_view value) {
  std::size_t at = 1;
  take_varint(value.data(), at);
  return value.substr(at);
}

Json decoded(std::string_view value) {
  std::size_t at = 1;
  switch (value.front()) {
  case TEXT:
    return Json(std::string(payload(value)));
  case WHOLE: {
    const std::uint64_t z = take_varint(value.data(), at);
    // Undoes the zigzag: 5 halves to 2, and its low bit makes a mask of all ones, which turns 2
    // into -3.
    return Json(static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1)));
  }
  default:
    return Json::from_msgpack(payload(value));
  }
}

std::uint32_t size_of(const char *bytes) {
  std::uint32_t n = 0;
  if (bytes)
    std::memcpy(&n, bytes, HEAD);
  return n;
}

// Calls `visit` with every cell in order until it returns true.
template <class Visit> void each(const char *bytes, Visit &&visit) {
  // A null block has size 0, so the loop ends before touching the pointer.
  const std::size_t end = HEAD + size_of(bytes);
  for (std::size_t at = HEAD; at < end;)
    if (visit(take_entry(bytes, at)))
      return;
}

std::unique_ptr<char[]> block(const std::string &cells) {
  if (cells.empty())
    return nullptr;
  auto bytes = std::make_unique_for_overwrite<char[]>(HEAD + cells.size());
  const auto n = static_cast<std::uint32_t>(cells.size());
  std::memcpy(bytes.get(), &n, HEAD);
  std::memcpy(bytes.get() + HEAD, cells.data(), cells.size());
  return bytes;
}

// A linear scan that stops at the first match; the view points into `bytes`.
std::optional<std::string_view> value_of(const char *bytes,
                                         std::string_view key) {
  std::optional<std::string_view> found;
  each(bytes, [&](const Entry &e) {
    if (e.key == key)
      found = e.value;
    return found.has_value();
  });
  return found;
}

} // namespace

// Anything but an object leaves the record without cells. The order of the keys is kept.
Cells::Cells(const Json &object) {
  if (!object.is_object())
    return;
  std::string cells;
  for (const auto &[key, value] : object.items()) {
    put_key(cells, key);
    cells += encoded(value);
  }
  bytes_ = block(cells);
}

Cells::Cells(const Cells &other)
    : bytes_(other.bytes_ ? std::make_unique_for_overwrite<char[]>(
                                HEAD + size_of(other.bytes_.get()))
                          : nullptr) {
  if (bytes_)
    std::memcpy(bytes_.get(), other.bytes_.get(),
                HEAD + size_of(other.bytes_.get()));
}

Cells &Cells::operator=(const Cells &other) {
  if (this != &other)
    *this = Cells(other);
  return *this;
}

bool Cells::contains(std::string_view key) const {
  return value_of(bytes_.get(), key).has_value();
}

// An absent cell gives nullopt, while a stored null comes back as a JSON null.
std::optional<Json> Cells::get(std::string_view key) const {
  const auto value = value_of(bytes_.get(), key);
  if (!value)
    return std::nullopt;
  return decoded(*value);
}

// Also nullopt for a cell that holds something other than text; numbers are not converted.
std::optional<QString> Cells::text(std::string_view key) const {
  const auto value = value_of(bytes_.get(), key);
  if (!value || value->front() != TEXT)
    return std::nullopt;
  const std::string_view bytes = payload(*value);
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void Cells::set(std::string_view key, const Json &value) {
  replace(key, encoded(value));
}

void Cells::set_text(std::string_view key, std::string_view text) {
  replace(key, encoded_text(text));
}

// The other values are copied as encoded bytes, without decoding. Erasing the last cell leaves a
// null block.
void Cells::erase(std::string_view key) {
  if (!contains(key))
    return;
  std::string cells;
  each(bytes_.get(), [&](const Entry &e) {
    if (e.key != key) {
      put_key(cells, e.key);
      cells.append(e.value);
    }
    return false;
  });
  bytes_ = block(cells);
}

void Cells::replace(std::string_view key, const std::string &value) {
  std::string cells;
  // The 2 covers an unlisted name's 0 and its length, which fits one byte up to 127.
  cells.reserve(size_of(bytes_.get()) + key.size() + value.size() + 2);
  // An existing cell is replaced where it stands, keeping the order; a new one goes to the end.
  bool placed = false;
  each(bytes_.get(), [&](const Entry &e) {
    put_key(cells, e.key);
    if (e.key == key) {
      cells += value;
      placed = true;
    } else {
      cells.append(e.value);
    }
    return false;
  });
  if (!placed) {
    put_key(cells, key);
    cells += value;
  }
  // The old block is let go only now, as the entries visited above are views into it.
  bytes_ = block(cells);
}

Json Cells::json() const {
  Json object = Json::object();
  each(bytes_.get(), [&](const Entry &e) {
    object[std::string(e.key)] = decoded(e.value);
    return false;
  });
  return object;
}

// Compares encodings, so order and number type count: the same cells set in another order are
// unequal, as are a signed and an unsigned 5. The test for 0 keeps null pointers out of memcmp.
bool Cells::operator==(const Cells &other) const {
  const std::uint32_t n = size_of(bytes_.get());
  return n == size_of(other.bytes_.get()) &&
         (n == 0 ||
          std::memcmp(bytes_.get(), other.bytes_.get(), HEAD + n) == 0);
}

} // namespace zel::models

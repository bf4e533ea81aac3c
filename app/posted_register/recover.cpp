// Reading back the records of a damaged posting register. Each record is
// independent of the others, so one cut short, or a hand edit that broke the
// file's shape, costs that record alone.
#include <algorithm>
#include <string>

#include "app/posted_register/posted_register.h"

namespace app::posted_register {

namespace {

using Json = nlohmann::ordered_json;

// A record is a few short texts; a value running longer is not one.
constexpr std::size_t LONGEST_RECORD = 64 * 1024;

// The end (one past the closing quote) of the JSON string opening at `at`, on
// one line; npos when there is none.
std::size_t string_end(const std::string& text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '"') {
      return i + 1;
    } else if (c == '\n' || c == '\r') {
      return std::string::npos;
    }
  }
  return std::string::npos;
}

std::size_t skip_blanks(const std::string& text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

// The end (one past "}") of the flat object opening at `at`: the first "}"
// outside a string. npos when another object opens first or none closes soon.
std::size_t flat_object_end(const std::string& text, std::size_t at) {
  bool in_string = false;
  const std::size_t last = std::min(text.size(), at + LONGEST_RECORD);
  for (std::size_t i = at + 1; i < last; ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      return std::string::npos;
    } else if (c == '}') {
      return i + 1;
    }
  }
  return std::string::npos;
}

}  // namespace

bool is_record(const Json& value) {
  if (!value.is_object()) return false;
  for (const char* field : {"when", "file", "date", "amount"})
    if (const auto it = value.find(field); it != value.end() && !it->is_string()) return false;
  return true;
}

Json recover(const QByteArray& bytes) {
  const std::string text = bytes.toStdString();
  Json out = Json::object();
  // A quote that opens no record may still close a string before one, so the
  // search goes on from the next character rather than past a guessed string.
  std::size_t at = 0;
  while ((at = text.find('"', at)) != std::string::npos) {
    const std::size_t key_end = string_end(text, at);
    if (key_end == std::string::npos) {
      ++at;
      continue;
    }
    const Json key = Json::parse(text.begin() + static_cast<std::ptrdiff_t>(at),
                                 text.begin() + static_cast<std::ptrdiff_t>(key_end), nullptr, false);
    std::size_t next = skip_blanks(text, key_end);
    if (key.is_discarded() || next >= text.size() || text[next] != ':') {
      ++at;
      continue;
    }
    next = skip_blanks(text, next + 1);
    const std::size_t value_end = next < text.size() && text[next] == '{' ? flat_object_end(text, next) : std::string::npos;
    if (value_end == std::string::npos) {
      ++at;
      continue;
    }
    Json value = Json::parse(text.begin() + static_cast<std::ptrdiff_t>(next),
                             text.begin() + static_cast<std::ptrdiff_t>(value_end), nullptr, false);
    if (value.is_discarded() || !is_record(value)) {
      ++at;
      continue;
    }
    out[key.get<std::string>()] = std::move(value);
    at = value_end;
  }
  return out;
}

}  // namespace app::posted_register

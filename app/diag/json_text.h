#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace app::diag {

// The JSON text that the support server expects: ", " and ": " separators,
// members in insertion order, every character beyond printable ASCII as a
// lowercase \u escape (surrogate pairs above U+FFFF). Binary values, which
// have no JSON form, are written as their display text.
std::string json_text(const nlohmann::ordered_json& value);

}  // namespace app::diag

#include "app/dialogs/sheet_maps.h"

#include <algorithm>

#include "zel/sheet_import/sheet_heading.h"

namespace app::dialogs::sheet_maps {

namespace si = zel::sheet_import;
using Json = nlohmann::ordered_json;

namespace {

// Headings stand near the top; further down is the statement's own text.
constexpr int ROWS_SEARCHED = 60;

QStringList stored_headings(const Json& mapping) {
  QStringList out;
  const auto it = mapping.find("headings");
  if (it == mapping.end() || !it->is_array()) return out;
  for (const Json& h : *it) out << (h.is_string() ? QString::fromStdString(h.get<std::string>()) : QString());
  return out;
}

}  // namespace

std::optional<Found> by_headings(const Json& maps, const si::Grid& rows) {
  if (!maps.is_object()) return std::nullopt;
  const int last = std::min<int>(ROWS_SEARCHED, static_cast<int>(rows.size()));
  for (const auto& [file, mapping] : maps.items()) {
    if (!mapping.is_object()) continue;
    const QStringList wanted = stored_headings(mapping);
    // One or two named columns are shared by many unrelated sheets.
    if (std::count_if(wanted.begin(), wanted.end(), [](const QString& h) { return !h.isEmpty(); }) < 3) continue;
    for (int r = 0; r < last; ++r)
      if (si::heading_texts(rows, r) == wanted) {
        Found found{mapping, QString::fromStdString(file)};
        found.mapping["header_row"] = r;
        return found;
      }
  }
  return std::nullopt;
}

}  // namespace app::dialogs::sheet_maps

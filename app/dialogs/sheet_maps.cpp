#include "app/dialogs/sheet_maps.h"

#include <algorithm>

#include "zel/sheet_import/read_sheet.h"
#include "zel/sheet_import/sheet_heading.h"

namespace app::dialogs::sheet_maps {

namespace si = zel::sheet_import;
using Json = nlohmann::ordered_json;

namespace {

// Headings stand near the top; further down is the statement's own text.
constexpr int ROWS_SEARCHED = 60;

}  // namespace

std::optional<Found> by_headings(const Json& maps, const si::Grid& rows) {
  if (!maps.is_object()) return std::nullopt;
  for (const auto& [file, mapping] : maps.items()) {
    if (!mapping.is_object()) continue;
    const QStringList wanted = si::mapping_headings(mapping);
    // One or two named columns are shared by many unrelated sheets.
    if (std::count_if(wanted.begin(), wanted.end(), [](const QString& h) { return !h.isEmpty(); }) < 3) continue;
    if (const auto row = si::row_of_headings(rows, wanted, ROWS_SEARCHED)) {
      Found found{mapping, QString::fromStdString(file)};
      found.mapping["header_row"] = *row;
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace app::dialogs::sheet_maps

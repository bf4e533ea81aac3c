#pragma once
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "zel/sheet_import/sheet_rows.h"

// Column mappings the user chose, remembered by the sheet's heading row as
// well as the file name: a bank's next download carries the same headings
// under a new name.
namespace app::dialogs::sheet_maps {

// A remembered mapping that fits these rows, and the file it was chosen for.
struct Found {
  nlohmann::ordered_json mapping;  // with "header_row" where these rows hold the headings
  QString file;
};

// The first mapping of `maps` (file name -> mapping with "headings") whose
// headings stand in one of the first rows of `rows`.
std::optional<Found> by_headings(const nlohmann::ordered_json& maps, const zel::sheet_import::Grid& rows);

}  // namespace app::dialogs::sheet_maps

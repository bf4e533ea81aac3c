#pragma once
#include <QString>
#include <utility>
#include <vector>

#include "app/window_parts.h"

class QWidget;

namespace zel::models {
struct Match;
}

// The ticked lines of the register, as every area that acts on them reads
// them: the tick set `sel_ids` of the line table is the authority.
namespace app::statement_page::ticked_lines {

// The ticked rows in statement order, shown or not, and their positions.
std::pair<std::vector<zel::models::Match*>, std::vector<int>> selected_matches(LineTable& table);

// Whether `action` may go ahead on the ticked lines: true at once when every
// one is shown, else the user's answer (asked over `parent`) about the ones
// the filters hide.
bool confirm_hidden(LineTable& table, QWidget& parent, const QString& action);

// Spends the mark of the lines a bulk mapping just ticked: true when the
// ticks are still exactly those, so the next tick starts a new set.
bool take_fresh(LineTable& table);

}  // namespace app::statement_page::ticked_lines

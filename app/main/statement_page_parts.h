#pragma once
#include <QString>
#include <optional>

class QVBoxLayout;
class QFrame;
class QScrollArea;

// The statement page is built in pieces, one file each; these are the pieces
// and the small texts of the quick amount ranges.
namespace app::main {

class MainWindow;

// The register panel: command bar, register bar, filter panel, bulk bar and
// the grid with its overlay, source strip and footer.
QFrame* build_register_panel(MainWindow& w);
// The grid part of the register panel, added to `panel`.
void build_register_grid(MainWindow& w, QVBoxLayout* panel);
// Arranges the register bar and the quick-range row again whenever the room
// in `scroll` or the width their texts need changes.
void watch_register_room(MainWindow& w, QScrollArea* scroll);

// Whole rupees with "," between groups of three digits: 1234567 -> 1,234,567.
QString thousands(long long value);
// A break point as a chip shows it: 1000 -> 1k, 150000 -> 150k, 2500 -> 2,500.
QString short_break(long long value);
// The chip label of one amount band; none leaves that side open.
QString band_label(std::optional<long long> lo, std::optional<long long> hi);

// Amounts typed into the filters and the range editor stop here: nothing a
// statement holds comes near it, and it keeps every sum exact.
inline constexpr long long MAX_TYPED_AMOUNT = 10'000'000'000'000LL;

}  // namespace app::main

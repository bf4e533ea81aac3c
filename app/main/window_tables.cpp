/*
 * Holds the page entries and command-bar actions as data, with a lookup from page number to entry.
 * Each action is a captureless lambda that receives the window when run and calls one method on
 * one of its parts, so the tables can be built before a window exists. They are filled during
 * static initialisation, so static initialisers in other source files must not read them.
 */
#include "app/line_actions/line_actions.h"
#include "app/main/window_tables.h"

#include "app/drafts/drafts.h"
#include "app/main/main_window.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/tally_session/tally_session.h"

namespace app::main {

// Page numbers are keys, not positions: 3 is unused, so page 4 sits at index 3.
const std::vector<NavItem> NAV_ITEMS = {
    {0, QStringLiteral("Statement"), QStringLiteral("doc")},
    {1, QStringLiteral("Rules"), QStringLiteral("rules")},
    {2, QStringLiteral("Settings"), QStringLiteral("gear")},
    {4, QStringLiteral("History"), QStringLiteral("clock")},
};

// Scans for the number, so 4 gives the History entry and 3 gives nullptr, which callers must
// check. The pointer aims into the constant vector and is not theirs to free.
const NavItem* nav_item(int page) {
  for (const NavItem& item : NAV_ITEMS)
    if (item.page == page) return &item;
  return nullptr;
}

namespace {
// The empty key marks the separator; its run is empty too, and calling it would throw
// std::bad_function_call, so test separator() first.
Tool separator() { return {}; }
}  // namespace

// A key renamed here must be renamed in RARE_TOOLS too, as only the text links them.
const std::vector<Tool> TOOLS = {
    {QStringLiteral("t_selall"), QStringLiteral("Select all"), QStringLiteral("checkbox"),
     [](MainWindow& w) { w.register_commands().select_all_filtered(); },
     QStringLiteral("Tick every line shown (Ctrl+A)")},
    {QStringLiteral("t_desel"), QStringLiteral("Deselect all"), QStringLiteral("square"),
     [](MainWindow& w) { w.line_actions().table_clear(); }, QStringLiteral("Untick all lines (Esc)")},
    separator(),
    {QStringLiteral("t_delete"), QStringLiteral("Delete selected"), QStringLiteral("trash"),
     [](MainWindow& w) { w.line_actions().delete_selected(); },
     QStringLiteral("Remove the ticked lines from the list (Del) - they can be restored from More")},
    {QStringLiteral("t_map"), QStringLiteral("Map ledger"), QStringLiteral("link"),
     [](MainWindow& w) { w.register_commands().map_ledger_dialog(); },
     QStringLiteral("Ledger and type for the ticked lines (M). Enter or double-click maps one line")},
    {QStringLiteral("t_reset"), QStringLiteral("Reset auto-fill"), QStringLiteral("reset"),
     [](MainWindow& w) { w.line_actions().reset_autofill(); },
     QStringLiteral("Clear the Tally ledgers Korvane filled in by itself (rules / default ledger) - the lines "
                    "become Unmapped, then choose ledgers with Map ledger. Ledgers you chose yourself are kept")},
    {QStringLiteral("t_rules"), QStringLiteral("Mapping rules"), QStringLiteral("rules"),
     [](MainWindow& w) { w.register_commands()._open_rules(); }, QStringLiteral("Saved keyword → ledger rules")},
    separator(),
    {QStringLiteral("t_config"), QStringLiteral("Configure"), QStringLiteral("gear"),
     [](MainWindow& w) { w.tally_session().configure(); }, QStringLiteral("Company, bank ledger and voucher types")},
    separator(),
    {QStringLiteral("t_save"), QStringLiteral("Save"), QStringLiteral("save"),
     [](MainWindow& w) { w.drafts().save_work(); },
     QStringLiteral("Save your work on this statement (Ctrl+S) - open it again later and continue where you "
                    "stopped")},
    separator(),
    {QStringLiteral("t_excel"), QStringLiteral("Export Excel"), QStringLiteral("table"),
     [](MainWindow& w) { w.posting().export_report(); }, QStringLiteral("KVS report with every line (Excel)")},
    {QStringLiteral("t_xml"), QStringLiteral("Tally XML"), QStringLiteral("code"),
     [](MainWindow& w) { w.posting().save_xml(); }, QStringLiteral("Save the Tally import files (for manual import)")},
    {QStringLiteral("t_err"), QStringLiteral("Error report"), QStringLiteral("alert"),
     [](MainWindow& w) { w.posting().show_check_report(); },
     QStringLiteral("Everything that needs attention before posting - copy or export")},
};

// Without these six, three separators stand in a row between t_reset and t_excel, since t_config
// and t_save are both listed here.
const QStringList RARE_TOOLS = {QStringLiteral("t_desel"), QStringLiteral("t_rules"), QStringLiteral("t_config"),
                                QStringLiteral("t_save"),  QStringLiteral("t_xml"),   QStringLiteral("t_err")};

}  // namespace app::main

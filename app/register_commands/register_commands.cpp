/*
 * Builds the register's command bar from one table of tools and keeps its buttons in step with the
 * ticks and the open statement. _command_bar walks TOOLS once and turns an entry into a button on
 * the bar or, when RARE_TOOLS lists it, into a menu action paired with a hidden button. Either way
 * the member named by the entry is filled, so _tool_states can set texts and enabled flags on
 * buttons alone and then copy the flags to the menu. The other methods look the bar up through
 * _t_focus and do nothing to it until it is built.
 */
#include "app/register_commands/register_commands.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/posting/posting.h"
#include "app/rows/rows.h"
#include "app/services/preferences.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/statement_page/ticked_lines.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/icons.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/menu_place.h"
#include "app/widgets/steps_bar.h"
#include "zel/pipeline/session.h"

// The command bar over the register, the refresh of its command states, and
// the bigger-table mode.
namespace app::register_commands {

using theme::_nav_icon;

namespace {

constexpr int ICON_PX = 20;
constexpr int MENU_ICON_PX = 18;
constexpr int FOCUS_ICON_PX = 16;
const QMargins BAR_MARGINS(10, 6, 10, 6);
// Top and bottom margins drop from 6 to 1, which takes 10 pixels off the bar's height.
const QMargins BAR_MARGINS_TIGHT(8, 1, 8, 1);

// Gives the menu action stored on a hidden button by _command_bar, or null when the property was
// never set, because qobject_cast passes null through.
QAction* menu_entry(const QToolButton* hidden) {
  return qobject_cast<QAction*>(hidden->property("action").value<QObject*>());
}

// "Map ledger (3)", or the bare text without a count.
QString counted(const QString& text, long long n) { return n > 0 ? QStringLiteral("%1 (%2)").arg(text).arg(n) : text; }

}  // namespace

// The order here is the order on the bar and in the menu. An empty entry has a null attr and marks
// the end of a group. The lambdas capture nothing, so they convert to the plain function pointer
// in Tool and receive the object when they run.
const std::vector<RegisterCommands::Tool> RegisterCommands::TOOLS = {
    {&RegisterCommands::_t_selall, QStringLiteral("Select all"), QStringLiteral("checkbox"),
     [](RegisterCommands& r) { r.select_all_filtered(); }, QStringLiteral("Tick every line shown (Ctrl+A)")},
    {&RegisterCommands::_t_desel, QStringLiteral("Deselect all"), QStringLiteral("square"),
     [](RegisterCommands& r) { r._line_actions.table_clear(); }, QStringLiteral("Untick all lines (Esc)")},
    {},
    {&RegisterCommands::_t_delete, QStringLiteral("Delete selected"), QStringLiteral("trash"),
     [](RegisterCommands& r) { r._line_actions.delete_selected(); },
     QStringLiteral("Remove the ticked lines from the list (Del) - they can be restored from More")},
    {&RegisterCommands::_t_map, QStringLiteral("Map ledger"), QStringLiteral("link"),
     [](RegisterCommands& r) { r.map_ledger_dialog(); },
     QStringLiteral("Ledger and type for the ticked lines (M). Enter or double-click maps one line")},
    {&RegisterCommands::_t_reset, QStringLiteral("Reset auto-fill"), QStringLiteral("reset"),
     [](RegisterCommands& r) { r._line_actions.reset_autofill(); },
     QStringLiteral("Clear the Tally ledgers Korvane filled in by itself (rules / default ledger) - the lines "
                    "become Unmapped, then choose ledgers with Map ledger. Ledgers you chose yourself are kept")},
    {&RegisterCommands::_t_rules, QStringLiteral("Mapping rules"), QStringLiteral("rules"),
     [](RegisterCommands& r) { r._open_rules(); }, QStringLiteral("Saved keyword → ledger rules")},
    {},
    {&RegisterCommands::_t_config, QStringLiteral("Configure"), QStringLiteral("gear"),
     [](RegisterCommands& r) { r._tally.configure(); },
     QStringLiteral("Company, bank ledger and voucher types")},
    {},
    {&RegisterCommands::_t_save, QStringLiteral("Save"), QStringLiteral("save"),
     [](RegisterCommands& r) { r._drafts.save_work(); },
     QStringLiteral("Save your work on this statement (Ctrl+S) - open it again later and continue where you "
                    "stopped")},
    {},
    {&RegisterCommands::_t_excel, QStringLiteral("Export Excel"), QStringLiteral("table"),
     [](RegisterCommands& r) { r._posting.export_report(); },
     QStringLiteral("KVS report with every line (Excel)")},
    {&RegisterCommands::_t_xml, QStringLiteral("Tally XML"), QStringLiteral("code"),
     [](RegisterCommands& r) { r._posting.save_xml(); },
     QStringLiteral("Save the Tally import files (for manual import)")},
    {&RegisterCommands::_t_err, QStringLiteral("Error report"), QStringLiteral("alert"),
     [](RegisterCommands& r) { r._posting.show_check_report(); },
     QStringLiteral("Everything that needs attention before posting - copy or export")},
};

// Membership alone matters here, as the menu takes its order from TOOLS. A button listed here but
// absent from TOOLS would get neither a place on the bar nor a menu entry.
const std::vector<QToolButton* RegisterCommands::*> RegisterCommands::RARE_TOOLS = {
    &RegisterCommands::_t_desel, &RegisterCommands::_t_rules, &RegisterCommands::_t_config,
    &RegisterCommands::_t_save,  &RegisterCommands::_t_xml,   &RegisterCommands::_t_err,
};

QWidget* RegisterCommands::_command_bar() {
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("CmdBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(BAR_MARGINS);
  row->setSpacing(2);
  // The list is refilled below, so a second build does not leave pointers to the buttons of an
  // earlier bar in it.
  _tools.clear();
  _more_menu = new QMenu(bar);

  const auto bar_button = [&](const QString& text, const QString& icon, int px) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QStringLiteral("Tool"));
    b->setText(text);
    b->setProperty("icon_name", icon);
    b->setIcon(_nav_icon(icon, theme::TEXT_2, px));
    b->setIconSize(QSize(px, px));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
  };

  // These two flags keep separators from doubling. last_sep_rare says the current group put
  // something in the menu; last_was_sep says no visible button has followed the last line drawn on
  // the bar.
  bool last_sep_rare = false;
  bool last_was_sep = false;
  for (const Tool& tool : TOOLS) {
    if (!tool.attr) {
      // The menu gets its separator from groups that added a rare tool, independently of the bar.
      // The group holding just Configure therefore ends with a separator in the menu, though it
      // draws none on the bar.
      if (last_sep_rare && !_more_menu->isEmpty()) _more_menu->addSeparator();
      last_sep_rare = false;
      // Configure and Save both live in the menu, so three group ends meet between Reset auto-fill
      // and Export Excel. The first draws the line and sets the flag, and the next two are
      // skipped.
      if (!last_was_sep) {
        row->addSpacing(4);
        auto* sep = new QFrame(bar);
        sep->setObjectName(QStringLiteral("CmdSep"));
        sep->setFixedSize(1, 22);
        row->addWidget(sep);
        row->addSpacing(4);
        last_was_sep = true;
      }
      continue;
    }
    const auto run = tool.run;
    if (std::find(RARE_TOOLS.begin(), RARE_TOOLS.end(), tool.attr) != RARE_TOOLS.end()) {
      // The hidden button is never clicked or laid out. It holds the enabled state for its menu
      // entry, so _tool_states can treat rare and visible tools alike.
      auto* hidden = new QToolButton(bar);
      hidden->setText(tool.text);
      hidden->setProperty("icon_name", tool.icon);
      hidden->hide();
      QAction* entry = _more_menu->addAction(_nav_icon(tool.icon, theme::TEXT_2, MENU_ICON_PX), tool.text);
      entry->setToolTip(tool.tip);
      connect(entry, &QAction::triggered, this, [this, run] { run(*this); });
      // Stored as QObject*, the type menu_entry asks for before it casts back to QAction.
      hidden->setProperty("action", QVariant::fromValue<QObject*>(entry));
      this->*tool.attr = hidden;
      last_sep_rare = true;
      continue;
    }
    last_was_sep = false;
    QToolButton* b = bar_button(tool.text, tool.icon, ICON_PX);
    b->setToolTip(tool.text + QStringLiteral(" - ") + tool.tip);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QToolButton::clicked, this, [this, run] { run(*this); });
    this->*tool.attr = b;
    // Hidden buttons are left out of this list, so set_tight changes just what stands on the bar.
    _tools << b;
    row->addWidget(b);
  }
  // QMenu does not show the tooltips of its actions unless told to, and the rare tools have no
  // other place for their explanations.
  _more_menu->setToolTipsVisible(true);

  _t_more = bar_button(QStringLiteral("More tools"), QStringLiteral("more"), ICON_PX);
  _t_more->setMenu(_more_menu);
  widgets::keep_inside_window(_more_menu, _t_more);
  _t_more->setPopupMode(QToolButton::InstantPopup);
  // InstantPopup opens the menu on a press anywhere on the button, so the arrow is removed and its
  // width given back.
  _t_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  _t_more->setToolTip(QStringLiteral("Rules, configure, save, Tally XML, error report, deselect"));
  _t_more->setCursor(Qt::PointingHandCursor);
  _tools << _t_more;
  row->addWidget(_t_more);
  // The stretch takes up the spare width and pushes the bigger-table toggle to the right end.
  row->addStretch(1);

  _t_focus = bar_button(QStringLiteral("Bigger table"), QStringLiteral("expand"), FOCUS_ICON_PX);
  _t_focus->setCheckable(true);
  _t_focus->setToolTip(
      QStringLiteral("Bigger table (F11) - hide the steps row to see more lines. Click again to show it."));
  const auto stored = _prefs.settings.find("focus2");
  // A missing or null setting counts as off. The state is set before toggled is connected, so
  // restoring it here does not run set_focus_view, which would write the preferences and touch the
  // page while the bar is still being built.
  _t_focus->setChecked(stored != _prefs.settings.end() && !stored->is_null() && zel::config::truth(*stored));
  connect(_t_focus, &QToolButton::toggled, this, [this](bool on) { set_focus_view(on); });
  _tools << _t_focus;
  row->addWidget(_t_focus);
  return bar;
}

void RegisterCommands::set_tight(bool on) {
  QBoxLayout* row = bar_row();
  if (!row) return;
  row->setContentsMargins(on ? BAR_MARGINS_TIGHT : BAR_MARGINS);
  for (QToolButton* tool : _tools) widgets::set_tight(tool, on);
}

// Reaches the layout through the parent of _t_focus, since the bar itself is not kept in a member.
// Gives null before _command_bar has run, which set_tight relies on.
QBoxLayout* RegisterCommands::bar_row() const {
  return _t_focus && _t_focus->parentWidget() ? qobject_cast<QBoxLayout*>(_t_focus->parentWidget()->layout()) : nullptr;
}

QWidget* RegisterCommands::end_of_row() const { return _t_focus; }

// Recomputes texts and enabled flags from the current ticks, keeping no state of its own. _t_map
// stands for the whole bar: _command_bar fills all the tool members in one pass, so once it is set
// the others can be used without a check.
void RegisterCommands::_tool_states() {
  if (!_t_map) return;
  const std::vector<zel::models::Match*> ms = statement_page::ticked_lines::selected_matches(_line_table).first;

  // The number counts the lines the command can change, not the ticks. With 5 lines ticked and 2
  // of them not editable the button reads "Map ledger (3)"; with none editable it loses the number
  // and is disabled.
  const auto n_ed =
      std::count_if(ms.begin(), ms.end(), [this](const zel::models::Match* m) { return _line_actions._editable(*m); });
  _t_map->setText(counted(QStringLiteral("Map ledger"), n_ed));
  _t_map->setEnabled(n_ed > 0);

  const bool has = _document.session() && _document.session()->recon.has_value();
  long long n_auto = 0;
  if (has && _line_table.model()) {
    // Among the ticked lines when any is ticked, else among all of them.
    n_auto = static_cast<long long>(
        (_line_table.sel_ids().empty() ? _line_actions._autofilled() : _line_actions._autofilled(std::vector<zel::models::Match*>(ms))).size());
  }
  _t_reset->setText(counted(QStringLiteral("Reset auto-fill"), n_auto));
  _t_reset->setEnabled(n_auto > 0);

  // Lines already in Tally stay out of the count. Of 4 ticked lines, one "posted" and one
  // "intally", the button reads "Delete selected (2)". Without a model the count is 0, so progress
  // is not asked for.
  const auto dels = _line_table.model() ? std::count_if(ms.begin(), ms.end(),
                                               [this](const zel::models::Match* m) {
                                                 const QString p = _line_table.model()->progress(*m);
                                                 return p != u"posted" && p != u"intally";
                                               })
                               : 0;
  _t_delete->setText(counted(QStringLiteral("Delete selected"), dels));
  _t_delete->setEnabled(dels > 0);
  // The counts change the width of three buttons, so the bar is fitted after the last of those
  // texts is set.
  _shell.fit_command_bar();

  _t_desel->setEnabled(!_line_table.sel_ids().empty());
  for (QToolButton* b : {_t_excel, _t_xml, _t_err, _t_save}) b->setEnabled(has);

  // This has to come last, since it copies what the lines above decided. Mapping rules and
  // Configure are given no state here, so their entries follow the default of their hidden
  // buttons.
  for (QToolButton* RegisterCommands::*attr : RARE_TOOLS) {
    const QToolButton* hidden = this->*attr;
    if (!hidden) continue;
    if (QAction* entry = menu_entry(hidden)) entry->setEnabled(hidden->isEnabled());
  }
}

// Runs both from the toggle and from direct calls. The preference is changed first and saved once
// the page has been switched.
void RegisterCommands::set_focus_view(bool on) {
  _prefs.settings["focus2"] = on;
  // Their content lives in the statement details dialog in either mode.
  for (QLabel* line : {_statement_view.meta(), _statement_view.qline()})
    if (line) line->hide();
  // The figures make room for more lines too.
  for (QWidget* w : std::initializer_list<QWidget*>{_statement_view.summary_box(), _statement_view.steps(),
                                                    _statement_view.status_pill()})
    if (w) w->setVisible(!on);
  // On a direct call setChecked emits toggled, which enters this method a second time with the
  // same value. There the states already match, so the nesting ends after one level.
  if (_t_focus && _t_focus->isChecked() != on) _t_focus->setChecked(on);
  _prefs.save();
  // A window not shown yet is fitted when it is.
  if (_shell.window_widget().isVisible()) _shell.responsive();
}

void RegisterCommands::_open_rules() { _shell.nav(1); }

}  // namespace app::register_commands

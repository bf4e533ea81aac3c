/*
 * Builds the tool bar over the table from the TOOLS list and keeps its commands in step with the
 * ticked lines. _command_bar gives each ordinary tool a visible button, and each tool in
 * RARE_TOOLS a hidden button tied to an entry in the More menu. _tool_states sets counts and
 * enabled states on the buttons, then copies the states of the hidden ones to their entries, so it
 * does nothing until the bar exists. set_focus_view hides the figures and the steps, stores that
 * choice and keeps the toggle button in line with it.
 */
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/main/icons.h"
#include "app/main/main_window.h"
#include "app/posting/posting.h"
#include "app/rows/rows.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "app/widgets/steps_bar.h"
#include "zel/pipeline/session.h"

// The command bar over the register, the refresh of its command states, and
// the bigger-table mode.
namespace app::main {

namespace {

constexpr int ICON_PX = 20;
constexpr int MENU_ICON_PX = 18;
constexpr int FOCUS_ICON_PX = 16;

// Reads back the entry that _command_bar stored in the button's "action" property. The result is
// null when the property is unset or holds something that is not a QAction; the button itself must
// not be null.
QAction* menu_entry(const QToolButton* hidden) {
  return qobject_cast<QAction*>(hidden->property("action").value<QObject*>());
}

// "Map ledger (3)", or the bare text without a count.
QString counted(const QString& text, long long n) { return n > 0 ? QStringLiteral("%1 (%2)").arg(text).arg(n) : text; }

}  // namespace

// The entries stand in bar order, each with the member that receives the button, its text, icon
// name, command and tip. An empty entry has a null attr and marks a separator. The list is static,
// so each command gets the window as an argument instead of capturing it.
const std::vector<MainWindow::Tool> MainWindow::TOOLS = {
    {&MainWindow::t_selall, QStringLiteral("Select all"), QStringLiteral("checkbox"),
     [](MainWindow& w) { w.select_all_filtered(); }, QStringLiteral("Tick every line shown (Ctrl+A)")},
    {&MainWindow::t_desel, QStringLiteral("Deselect all"), QStringLiteral("square"),
     [](MainWindow& w) { w.line_actions().table_clear(); }, QStringLiteral("Untick all lines (Esc)")},
    {},
    {&MainWindow::t_delete, QStringLiteral("Delete selected"), QStringLiteral("trash"),
     [](MainWindow& w) { w.line_actions().delete_selected(); },
     QStringLiteral("Remove the ticked lines from the list (Del) - they can be restored from More")},
    {&MainWindow::t_map, QStringLiteral("Map ledger"), QStringLiteral("link"),
     [](MainWindow& w) { w.line_actions().map_ledger_dialog(); },
     QStringLiteral("Ledger and type for the ticked lines (M). Enter or double-click maps one line")},
    {&MainWindow::t_reset, QStringLiteral("Reset auto-fill"), QStringLiteral("reset"),
     [](MainWindow& w) { w.line_actions().reset_autofill(); },
     QStringLiteral("Clear the Tally ledgers Korvane filled in by itself (rules / default ledger) - the lines "
                    "become Unmapped, then choose ledgers with Map ledger. Ledgers you chose yourself are kept")},
    {&MainWindow::t_rules, QStringLiteral("Mapping rules"), QStringLiteral("rules"),
     [](MainWindow& w) { w._open_rules(); }, QStringLiteral("Saved keyword → ledger rules")},
    {},
    {&MainWindow::t_config, QStringLiteral("Configure"), QStringLiteral("gear"),
     [](MainWindow& w) { w.tally_session().configure(); },
     QStringLiteral("Company, bank ledger and voucher types")},
    {},
    {&MainWindow::t_save, QStringLiteral("Save"), QStringLiteral("save"), [](MainWindow& w) { w.drafts().save_work(); },
     QStringLiteral("Save your work on this statement (Ctrl+S) - open it again later and continue where you "
                    "stopped")},
    {},
    {&MainWindow::t_excel, QStringLiteral("Export Excel"), QStringLiteral("table"),
     [](MainWindow& w) { w.posting().export_report(); }, QStringLiteral("KVS report with every line (Excel)")},
    {&MainWindow::t_xml, QStringLiteral("Tally XML"), QStringLiteral("code"),
     [](MainWindow& w) { w.posting().save_xml(); },
     QStringLiteral("Save the Tally import files (for manual import)")},
    {&MainWindow::t_err, QStringLiteral("Error report"), QStringLiteral("alert"),
     [](MainWindow& w) { w.posting().show_check_report(); },
     QStringLiteral("Everything that needs attention before posting - copy or export")},
};

// A tool is matched by its member pointer, so adding it here moves it from the bar to the More
// menu. Its place in the menu still follows TOOLS, not this list.
const std::vector<QToolButton* MainWindow::*> MainWindow::RARE_TOOLS = {
    &MainWindow::t_desel, &MainWindow::t_rules, &MainWindow::t_config,
    &MainWindow::t_save,  &MainWindow::t_xml,   &MainWindow::t_err,
};

QWidget* MainWindow::_command_bar() {
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("CmdBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(2);
  // Emptied first, so that building the bar again does not leave pointers to the buttons of an
  // earlier one.
  _tools.clear();
  _more_menu = new QMenu(bar);

  // Only makes and styles the button; the caller connects it and puts it in the row. The lambda
  // captures by reference, which is fine because it is used only during the build.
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

  // These flags keep separators from doubling where neighbouring tools are rare. last_sep_rare
  // says that a menu entry was added since the last separator, last_was_sep that no visible button
  // was. The four empty entries of TOOLS thus give four menu separators but only two on the bar:
  // after Select all and after Reset auto-fill. Those beside Configure and Save are left out
  // there, since no button stands between them.
  bool last_sep_rare = false;
  bool last_was_sep = false;
  for (const Tool& tool : TOOLS) {
    if (!tool.attr) {
      if (last_sep_rare && !_more_menu->isEmpty()) _more_menu->addSeparator();
      last_sep_rare = false;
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
      // The hidden button lets other code enable or disable a rare tool through its member, as
      // with a visible one. It is not put in the row or in _tools.
      auto* hidden = new QToolButton(bar);
      hidden->setText(tool.text);
      hidden->setProperty("icon_name", tool.icon);
      hidden->hide();
      QAction* entry = _more_menu->addAction(_nav_icon(tool.icon, theme::TEXT_2, MENU_ICON_PX), tool.text);
      entry->setToolTip(tool.tip);
      connect(entry, &QAction::triggered, this, [this, run] { run(*this); });
      // Stored as QObject*, the type that menu_entry asks the property for; the two must stay the
      // same.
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
    _tools << b;
    row->addWidget(b);
  }
  // A QMenu does not show the tips of its entries unless this is set.
  _more_menu->setToolTipsVisible(true);

  t_more = bar_button(QStringLiteral("More tools"), QStringLiteral("more"), ICON_PX);
  t_more->setMenu(_more_menu);
  // The button has no command of its own, so a click opens the menu at once.
  t_more->setPopupMode(QToolButton::InstantPopup);
  t_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  // This text names the tools in RARE_TOOLS by hand and has to be changed along with that list.
  t_more->setToolTip(QStringLiteral("Rules, configure, save, Tally XML, error report, deselect"));
  t_more->setCursor(Qt::PointingHandCursor);
  _tools << t_more;
  row->addWidget(t_more);
  row->addStretch(1);

  t_focus = bar_button(QStringLiteral("Bigger table"), QStringLiteral("expand"), FOCUS_ICON_PX);
  t_focus->setCheckable(true);
  t_focus->setToolTip(
      QStringLiteral("Bigger table (F11) - hide the steps row to see more lines. Click again to show it."));
  const auto stored = settings.find("focus2");
  // A missing, null or false setting leaves the button up. It is set before toggled is connected,
  // so building the bar neither calls set_focus_view nor saves the settings.
  t_focus->setChecked(stored != settings.end() && !stored->is_null() && zel::config::truth(*stored));
  connect(t_focus, &QToolButton::toggled, this, [this](bool on) { set_focus_view(on); });
  _tools << t_focus;
  row->addWidget(t_focus);
  return bar;
}

void MainWindow::_tool_states() {
  // t_map stays null until _command_bar has run, and the lines below use the buttons without
  // further tests.
  if (!t_map) return;
  const std::vector<zel::models::Match*> ms = line_actions().selected_matches().first;

  // Only editable lines count: five ticked lines of which three can be edited give "Map ledger
  // (3)", and with none the button is disabled.
  const auto n_ed = std::count_if(ms.begin(), ms.end(), [this](const zel::models::Match* m) { return line_actions()._editable(*m); });
  t_map->setText(counted(QStringLiteral("Map ledger"), n_ed));
  t_map->setEnabled(n_ed > 0);

  const bool has = session && session->recon.has_value();
  long long n_auto = 0;
  if (has && model) {
    // Among the ticked lines when any is ticked, else among all of them.
    n_auto = static_cast<long long>(
        (sel_ids.empty() ? line_actions()._autofilled() : line_actions()._autofilled(std::vector<zel::models::Match*>(ms))).size());
  }
  t_reset->setText(counted(QStringLiteral("Reset auto-fill"), n_auto));
  t_reset->setEnabled(n_auto > 0);

  // Lines whose progress is "posted" or "intally" are left out, so four ticked lines with one
  // posted give "Delete selected (3)". Without a model the count is 0.
  const auto dels = model ? std::count_if(ms.begin(), ms.end(),
                                          [this](const zel::models::Match* m) {
                                            const QString p = model->progress(*m);
                                            return p != u"posted" && p != u"intally";
                                          })
                          : 0;
  t_delete->setText(counted(QStringLiteral("Delete selected"), dels));
  t_delete->setEnabled(dels > 0);
  // Called after the three texts are set, because a count in brackets changes the width of its
  // button.
  _fit_command_bar();

  t_desel->setEnabled(!sel_ids.empty());
  for (QToolButton* b : {t_excel, t_xml, t_err, t_save}) b->setEnabled(has);

  // Must come after the states are set above, since it copies them to the menu. t_rules and
  // t_config are not set in this method, so their entries follow whatever state the hidden buttons
  // have.
  for (QToolButton* MainWindow::*attr : RARE_TOOLS) {
    const QToolButton* hidden = this->*attr;
    if (!hidden) continue;
    if (QAction* entry = menu_entry(hidden)) entry->setEnabled(hidden->isEnabled());
  }
}

void MainWindow::set_focus_view(bool on) {
  settings["focus2"] = on;
  // Their content lives in the statement details dialog in either mode.
  for (QLabel* line : {meta, qline})
    if (line) line->hide();
  // The figures make room for more lines too.
  for (QWidget* w : std::initializer_list<QWidget*>{summary_box, steps, status_pill})
    if (w) w->setVisible(!on);
  // When the call does not come from the button, setChecked sends toggled and this method runs
  // once more with the same value. By then the button agrees, so it goes no further.
  if (t_focus && t_focus->isChecked() != on) t_focus->setChecked(on);
  save_settings();
}

void MainWindow::_open_rules() { nav(1); }

}  // namespace app::main

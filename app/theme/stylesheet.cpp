/*
 * Builds the application's style sheet text from a constant template of rules. One pass over the
 * template finds each dollar marker, copies the text before it unchanged and puts the looked-up
 * font family or theme token in its place, then adds what follows the last marker. The values are
 * read during the call and nothing of the result is kept here, so a sheet shows the theme that was
 * active when it was built. The result is not yet ready to apply: the image words inside url() are
 * left in it for the caller to replace.
 */
#include "app/theme/stylesheet.h"

#include <QRegularExpression>

#include "app/theme/theme.h"

namespace app::theme {

namespace {

// The rules in the order the toolkit must see them: later rules of equal weight
// win, so the order is part of the look. "$NAME" stands for the active value of
// a token (or of a font family); CHECKMARK, CHEVRON_DOWN and CHEVRON_UP stay
// for the theme application to replace with image paths.
const char* const RULES = R"qss(
/* Every widget */
* { font-family: "$UI_FONT", "Aptos", "IBM Plex Sans", Arial, sans-serif; font-size: 13px; color: $TEXT; }
QWidget:focus { outline: none; }
QMainWindow, #Body, #Page { background: $PAPER; }
QToolTip { background: $NAV; color: $NAV_TEXT; border: 1px solid $NAV_2; padding: 6px 9px; }
/* A message box's buttons carry words only: no desktop theme's pictures */
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }

/* Top bar, brand and logo */
#TopBar { background: $SHEET; border-bottom: 1px solid $RULE; }
#TopBar QLabel { color: $TEXT_2; }
#PageTitle { font-size: 18px; font-weight: 600; color: $TEXT; }
#Brand { font-size: 16px; font-weight: 600; color: white; }
#BrandSub { color: $NAV_MUTED; font-size: 11px; }
#Logo { background: $LEDGER; color: white; border-radius: 7px; font-weight: 700; font-size: 15px; }
#TopBarLabel { color: $MUTED; font-size: 12px; }
#CrumbSep { color: $FIELD_LINE; font-size: 16px; }
#TopBar QComboBox { background: transparent; color: $TEXT; border: none; border-bottom: 1px solid $FIELD_LINE; border-radius: 0; padding: 3px 4px 3px 2px; min-height: 24px; font-weight: 500; font-size: 14px; }
#TopBar QComboBox:hover, #TopBar QComboBox:focus { border-bottom-color: $LEDGER; }
#TopBar QComboBox QLineEdit { background: transparent; color: $TEXT; border: none; padding: 0; min-height: 0; font-weight: 500; font-size: 14px; selection-background-color: $LEDGER; }
#TopBar QComboBox::down-arrow { image: url(CHEVRON_DOWN); width: 12px; height: 12px; }
QPushButton::menu-indicator { image: url(CHEVRON_DOWN); subcontrol-origin: padding; subcontrol-position: center right; width: 12px; height: 12px; right: 2px; }
QPushButton[menu="true"] { padding-right: 26px; }
#TopBar QComboBox QAbstractItemView { background: $SHEET; color: $TEXT; selection-background-color: $LEDGER_SOFT; selection-color: $TEXT; }
#TopBar QComboBox::drop-down { border: none; width: 22px; }
#ConnPill { background: transparent; border: 1px solid $RULE; border-radius: 6px; color: $TEXT_2; padding: 4px 10px; font-size: 12px; font-weight: 400; min-height: 20px; }
#ConnPill:hover { border-color: $FIELD_LINE; background: $LEDGER_TINT; }
#DemoTallyMark { background: $AMBER_SOFT; border: 1px solid $AMBER_LINE; border-radius: 6px; color: $AMBER_TEXT; padding: 4px 8px; font-size: 12px; font-weight: 600; }

/* Side bar and rail */
#SideBar, #SideRail { background: $NAV; border: none; }
#NavGroup { color: $NAV_MUTED; font-size: 11px; font-weight: 600; letter-spacing: 1px; padding: 14px 0 4px 18px; }
#SideBar QPushButton { text-align: left; border: none; border-left: 3px solid transparent; border-radius: 0; padding: 9px 12px 9px 15px; font-size: 13px; color: $NAV_TEXT; background: transparent; min-height: 20px; }
#SideBar QPushButton:hover { background: $NAV_2; color: white; }
#SideBar QPushButton:checked { border-left-color: $PRIMARY_ON_NAV; background: $NAV_2; color: white; font-weight: 600; }
#SideBar QPushButton:focus:!checked { color: white; border-left-color: $NAV_MUTED; }
#SideBar QPushButton:focus:checked { text-decoration: underline; }
#SideFoot { color: $NAV_MUTED; font-size: 11px; }
#SideBar #Divider { background: $NAV_2; }

/* Headings and texts */
#H1 { font-size: 18px; font-weight: 600; }
#H2 { font-size: 17px; font-weight: 600; }
#Meta { color: $MUTED; font-size: 13px; }
#Muted { color: $MUTED; }
#Tag { background: transparent; border: 1px solid $RULE; border-radius: 4px; padding: 2px 8px; color: $TEXT_2; font-size: 12px; }
#TagBlue { background: $LEDGER_SOFT; border-radius: 4px; padding: 2px 8px; color: $LEDGER_DARK; font-size: 12px; font-weight: 500; }

/* Cards, panels and the source strip */
#Card { background: $SHEET; border: 1px solid $RULE; border-radius: 8px; }
#CardLabel { color: $MUTED; font-size: 12px; }
#CardValue { font-size: 24px; font-weight: 600; }
#CardSub { color: $MUTED; font-size: 12px; }
#Panel { background: $SHEET; border: 1px solid $RULE; border-radius: 8px; }
#SourceStrip { background: $LEDGER_TINT; border-top: 1px solid $RULE_SOFT; }
#SourceCap { color: $TEXT_2; font-size: 12px; }
#SourceImg { background: white; border: 1px solid $RULE; border-radius: 4px; padding: 2px; }
#PanelFoot { color: $MUTED; font-size: 12px; border-top: 1px solid $RULE_SOFT; }

/* Summary strip and reconciliation block */
#Summary { background: $SHEET; border: 1px solid $RULE; border-radius: 8px; }
#Fig { background: transparent; }
#FigValue { font-size: 20px; font-weight: 600; }
#FigLabel { color: $TEXT_2; font-size: 13px; font-weight: 500; }
#FigSub { color: $MUTED; font-size: 12px; }
#FigValue[tight="true"] { font-size: 14px; }
#FigLabel[tight="true"] { font-size: 11px; }
#Summary[tight="true"] { background: transparent; border: none; }
#VRule { background: $RULE_SOFT; min-width: 1px; max-width: 1px; border: none; }
#Recon { background: $LEDGER_TINT; border-left: 1px solid $RULE; border-top-right-radius: 8px; border-bottom-right-radius: 8px; }
#ReconTitle { color: $TEXT_2; font-size: 13px; font-weight: 600; }
#ReconLabel { color: $MUTED; font-size: 12px; }
#ReconAmt { color: $TEXT; font-size: 13px; }
#ReconDiff { font-size: 17px; font-weight: 600; }

/* Push buttons and their looks */
QPushButton { background: $SHEET; border: 1px solid $FIELD_LINE; border-radius: 6px; padding: 6px 14px; font-weight: 500; min-height: 24px; color: $TEXT; }
QPushButton:hover { border-color: $FIELD_HOVER; background: $LEDGER_TINT; }
QPushButton:focus { border-color: $LEDGER; }
QPushButton:disabled { color: $DISABLED_TEXT; background: $DISABLED_BG; border-color: $RULE; }
QPushButton[primary="true"] { background: $LEDGER; color: $ON_PRIMARY; border: 1px solid $LEDGER; font-weight: 600; }
QPushButton[primary="true"]:hover { background: $LEDGER_DARK; border-color: $LEDGER_DARK; }
QPushButton[primary="true"]:focus { border: 2px solid $FOCUS; }
QPushButton[primary="true"]:disabled { background: $DISABLED_PRIMARY; border-color: $DISABLED_PRIMARY; color: $ON_PRIMARY; }
QPushButton[tight="true"] { padding: 2px 12px; min-height: 20px; }
QPushButton[link="true"] { background: transparent; border: none; color: $LEDGER; padding: 9px 8px; }
QPushButton[link="true"]:hover { color: $LEDGER_DARK; text-decoration: underline; }
QPushButton[link="true"]:focus { border: 1px solid $FOCUS; border-radius: 4px; padding: 8px 7px; }
QPushButton[link="true"]:disabled { color: $DISABLED_TEXT; text-decoration: none; }
QPushButton[link="true"][tight="true"] { padding: 4px 8px 3px 8px; }
QPushButton[link="true"][tight="true"]:focus { padding: 3px 7px 2px 7px; }

/* Filter tabs, step arrows and segments */
QPushButton[chip="true"] { background: transparent; border: none; border-bottom: 2px solid transparent; border-radius: 0; padding: 10px 4px 8px 4px; margin: 0 8px; color: $MUTED; font-weight: 500; }
QPushButton[chip="true"]:hover { color: $TEXT; background: transparent; }
QPushButton[chip="true"]:checked { color: $LEDGER_DARK; border-bottom-color: $LEDGER; font-weight: 600; }
QPushButton[chip="true"][tight="true"] { padding: 4px 4px 3px 4px; margin: 0 3px; }
QPushButton[chip="true"][big="true"] { font-size: 15px; padding: 8px 16px 8px 12px; margin-right: 4px; }
QPushButton[chip="true"][big="true"][tight="true"] { padding: 3px 10px 3px 8px; margin-right: 2px; }
QPushButton[chip="true"][big="true"]:checked { background: $LEDGER_TINT; border-top-left-radius: 6px; border-top-right-radius: 6px; }
QPushButton[chip="true"]:focus { color: $TEXT; border-bottom-color: $FOCUS; background: $LEDGER_SOFT; }
#StepArrow { color: $MUTED; font-size: 16px; padding: 0 2px; }
QPushButton[seg="true"] { border-radius: 0; border: none; border-right: 1px solid $FIELD_LINE; padding: 6px 13px; background: transparent; }
QPushButton[seg="true"][tight="true"] { padding: 2px 11px; min-height: 20px; }
QPushButton[seg="true"]:checked { background: $LEDGER; color: $ON_PRIMARY; font-weight: 600; }
QPushButton[seg="true"]:focus { border-bottom: 2px solid $FOCUS; }
#Seg { border: 1px solid $FIELD_LINE; border-radius: 6px; background: $SHEET; }

/* Inputs */
QLineEdit, QComboBox, QSpinBox { background: $SHEET; border: 1px solid $FIELD_LINE; border-radius: 6px; padding: 4px 10px; min-height: 26px; selection-background-color: $LEDGER_SOFT; selection-color: $TEXT; }
QLineEdit[tight="true"], QComboBox[tight="true"] { padding-top: 1px; padding-bottom: 1px; min-height: 22px; }
QLineEdit:focus, QComboBox:focus, QSpinBox:focus { border-color: $LEDGER; }
QLineEdit:disabled, QComboBox:disabled, QSpinBox:disabled { background: $DISABLED_BG; color: $DISABLED_TEXT; }
QComboBox { padding-right: 28px; }
QComboBox#CellCombo { padding: 1px 4px 1px 8px; padding-right: 22px; min-height: 22px; border-radius: 4px; margin: 3px 4px; }
QComboBox#CellCombo::drop-down { width: 20px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; border: none; width: 26px; }
QComboBox::down-arrow { image: url(CHEVRON_DOWN); width: 12px; height: 12px; }
QComboBox::down-arrow:on { image: url(CHEVRON_UP); }
QSpinBox { padding-right: 26px; }
QSpinBox::up-button, QSpinBox::down-button { subcontrol-origin: border; width: 22px; border-left: 1px solid $RULE; background: $LEDGER_TINT; }
QSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: 6px; }
QSpinBox::down-button { subcontrol-position: bottom right; border-bottom-right-radius: 6px; border-top: 1px solid $RULE; }
QSpinBox::up-button:hover, QSpinBox::down-button:hover { background: $LEDGER_SOFT; }
QSpinBox::up-arrow { image: url(CHEVRON_UP); width: 10px; height: 10px; }
QSpinBox::down-arrow { image: url(CHEVRON_DOWN); width: 10px; height: 10px; }

/* Command bar, tools, recent rows, page texts, pop-up lists */
#Section { font-size: 15px; font-weight: 600; }
#CmdBar { background: $SHEET; border: none; border-bottom: 1px solid $RULE_SOFT; border-top-left-radius: 8px; border-top-right-radius: 8px; }
#CmdSep { background: $RULE; border: none; }
QToolButton#Tool { background: transparent; border: 1px solid transparent; border-radius: 6px; padding: 6px 10px; color: $TEXT_2; font-weight: 500; font-size: 14px; }
QToolButton#Tool[tight="true"] { padding: 2px 6px; }
QToolButton#Tool:hover { background: $LEDGER_TINT; border-color: $LEDGER_LINE; color: $TEXT; }
QToolButton#Tool:pressed { background: $LEDGER_SOFT; }
QToolButton#Tool:focus { border-color: $FOCUS; }
QToolButton#Tool:disabled { color: $DISABLED_TEXT; }
#RecentRow { text-align: left; background: transparent; border: none; border-top: 1px solid $RULE_SOFT; border-radius: 0; min-height: 44px; padding: 0; }
#RecentRow:hover { background: $LEDGER_TINT; }
#RecentRow:focus { background: $LEDGER_TINT; border-left: 2px solid $FOCUS; }
#Mono { font-family: Consolas, "Cascadia Mono", monospace; }
#RefCode { font-family: Consolas, "Cascadia Mono", monospace; font-size: 18px; font-weight: 700; color: $TEXT; }
#SettingsGroup { font-size: 11px; font-weight: 700; letter-spacing: 0.6px; color: $MUTED; }
#Help { color: $MUTED; font-size: 12px; }
#Divider { background: $RULE_SOFT; max-height: 1px; min-height: 1px; border: none; }
#Saved { color: $CREDIT; font-weight: 600; }
QComboBox QAbstractItemView { background: $SHEET; color: $TEXT; border: 1px solid $RULE; selection-background-color: $LEDGER_SOFT; selection-color: $TEXT; outline: none; }
#Search { padding-left: 10px; min-width: 240px; }
#Search[tight="true"] { padding-top: 1px; padding-bottom: 1px; min-height: 22px; }

/* Filter panel and bulk bar */
#FilterPanel { background: $SHEET; border-bottom: 1px solid $RULE_SOFT; }
#Bulk { background: $LEDGER_TINT; border-top: 1px solid $RULE_SOFT; border-bottom: 1px solid $RULE; }
#Bulk QLabel { color: $TEXT_2; }
#BulkHint { color: $MUTED; background: $SHEET; border-bottom: 1px solid $RULE_SOFT; }
#BulkTitle { color: $LEDGER_DARK; font-weight: 600; }

/* Banner */
#Banner { background: $AMBER_SOFT; border: 1px solid $AMBER_LINE; border-left: 3px solid $AMBER; border-radius: 4px; }
#Banner QLabel { color: $AMBER_TEXT; }

/* The register: grid, header, scroll bars, check boxes */
QTableView { background: $SHEET; border: none; gridline-color: transparent; selection-background-color: $LEDGER_TINT; selection-color: $TEXT; alternate-background-color: $ROW_ALT; color: $TEXT; }
QTableView::item { border-bottom: 1px solid $RULE_SOFT; padding: 0 8px; }
QTableView[tight="true"]::item { padding: 0 5px; }
QTableView::item:selected { background: $LEDGER_SOFT; color: $TEXT; }
QHeaderView::section { background: $SHEET; color: $MUTED; font-weight: 500; font-size: 12px; border: none; border-bottom: 1px solid $RULE; padding: 10px 8px 8px 8px; }
QTableCornerButton::section { background: $SHEET; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: $SCROLL; border-radius: 4px; min-height: 30px; }
QScrollBar::handle:vertical:hover { background: $FIELD_HOVER; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: $SCROLL; border-radius: 4px; min-width: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QCheckBox { spacing: 8px; }
QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid $FIELD_HOVER; border-radius: 4px; background: $SHEET; }
QCheckBox::indicator:checked { background: $LEDGER; border-color: $LEDGER; image: url(CHECKMARK); }
QTableView::indicator { width: 16px; height: 16px; border: 1px solid $FIELD_HOVER; border-radius: 4px; background: $SHEET; }
QTableView::indicator:checked { background: $LEDGER; border-color: $LEDGER; image: url(CHECKMARK); }
QCheckBox:focus, QRadioButton:focus { background: $LEDGER_TINT; border-radius: 4px; }
QCheckBox::indicator:focus, QRadioButton::indicator:focus { border: 2px solid $FOCUS; }

/* Toast and busy overlay */
#Toast { background: $NAV; border-radius: 6px; }
#Toast QLabel { color: $NAV_TEXT; }
#Busy { background: $OVERLAY; }
#BusyBox { background: $SHEET; border: 1px solid $RULE; border-radius: 12px; }
#BusyTitle { font-size: 17px; font-weight: 600; color: $TEXT; }
#BusySub { font-size: 12px; color: $MUTED; }
#BusyActivity { font-size: 14px; font-weight: 500; color: $TEXT; }
#BusyPct { font-size: 14px; font-weight: 600; color: $LEDGER; }
#BusyMeta { font-size: 12px; color: $MUTED; }
#BusyNote { font-size: 12px; color: $AMBER; background: $AMBER_SOFT; border-radius: 6px; padding: 6px 10px; }
#BusyStall { background: $AMBER_SOFT; border-radius: 6px; }
#BusyStallText { font-size: 13px; color: $TEXT; }
#BusyLog { color: $MUTED; font-family: "$TABLE_FONT", Consolas, monospace; font-size: 12px; }

/* Drop zone */
#Drop { background: $LEDGER_TINT; border: 2px dashed $LEDGER_LINE; border-radius: 10px; }
#Drop[hot="true"] { border-color: $LEDGER; background: $LEDGER_SOFT; }
#DropTitle { font-size: 20px; font-weight: 600; }

/* Dialogs and menus */
QDialog { background: $PAPER; }
QDialog QLabel { color: $TEXT; }
#DlgTitle { font-size: 17px; font-weight: 600; }
#DlgSection { color: $MUTED; font-size: 11px; font-weight: 600; letter-spacing: 1px; }
#DlgFoot { background: $PAPER; border-top: 1px solid $RULE; }
QRadioButton { spacing: 8px; padding: 6px 4px; }
QRadioButton::indicator { width: 16px; height: 16px; border: 1px solid $FIELD_HOVER; border-radius: 8px; background: $SHEET; }
QRadioButton::indicator:checked { border-color: $LEDGER; background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 $LEDGER, stop: 0.45 $LEDGER, stop: 0.55 $SHEET, stop: 1 $SHEET); }
#DlgStat { background: $LEDGER_TINT; border: 1px solid $RULE_SOFT; border-radius: 8px; }
QPlainTextEdit { background: $LEDGER_TINT; border: 1px solid $RULE; border-radius: 6px; font-family: Consolas, monospace; font-size: 12px; }
QMenu { background: $SHEET; border: 1px solid $RULE; padding: 4px; color: $TEXT; }
QMenu::separator { height: 1px; background: $RULE_SOFT; margin: 4px 8px; }
QMenu::item { padding: 6px 18px; border-radius: 4px; }
QMenu::item:selected { background: $LEDGER_SOFT; color: $TEXT; }
QMenu::item:disabled { color: $DISABLED_TEXT; }

/* Theme button */
#ThemeBtn { background: transparent; border: 1px solid $RULE; border-radius: 6px; padding: 4px 8px; min-height: 20px; }
#ThemeBtn:focus, #ConnPill:focus { border-color: $FOCUS; }

/* Register focus and hover; the calendar */
QTableView:focus { border: none; }
QTableView::item:focus { border: 1px solid $FOCUS; }
QHeaderView::section:hover { color: $TEXT; }
QHeaderView[tight="true"]::section { padding: 3px 8px 2px 8px; }
QCalendarWidget QWidget { background: $SHEET; color: $TEXT; }
QCalendarWidget QTableView { border: none; outline: none; font-size: 13px; selection-background-color: $LEDGER; selection-color: #FFFFFF; }
QCalendarWidget QTableView::item { padding: 0; border: none; }
QCalendarWidget QTableView::item:focus { border: none; }
QCalendarWidget QToolButton { color: $TEXT; font-weight: 600; padding: 4px 8px; border: none; background: transparent; }
QCalendarWidget QToolButton:hover { background: $LEDGER_SOFT; border-radius: 4px; }
QCalendarWidget QSpinBox { min-width: 64px; padding: 2px 6px; }
QFrame#CalPopup { background: $SHEET; border: 1px solid $FIELD_LINE; border-radius: 8px; }
QCalendarWidget #qt_calendar_navigationbar { background: $SHEET; border-bottom: 1px solid $RULE_SOFT; }
)qss";

// Turns a marker's name, without its dollar sign, into the text that takes its place. The two font
// families are tested first because they are variables of their own and not entries that `token`
// is asked for; every other name goes to `token` unchanged. The comparison is exact and
// case-sensitive. What comes back is pasted into the rules as it is, with no quoting or escaping,
// so it must be valid at the place where the marker stands.
QString value_of(const QString& name) {
  // In the template this marker stands between double quotes, so a family name with spaces stays
  // one name, while a name holding a double quote would end the string early. The families listed
  // after it in the same rule are the fallbacks when this one is not installed. `money_font`
  // starts from the same variable, so amounts drawn by hand and text styled by the sheet ask for
  // the same family.
  if (name == QLatin1String("UI_FONT")) return UI_FONT;
  // Used by the rule for the busy overlay's log, again between quotes and ahead of fallback
  // families.
  if (name == QLatin1String("TABLE_FONT")) return TABLE_FONT;
  // A new marker in the rules needs a matching name here or in the theme's tokens. Nothing in this
  // function checks the name or the value, so a misspelt marker is not reported at this point.
  return token(name);
}

}  // namespace

// Each call builds the whole sheet again, so after a theme switch it has to be called once more
// and the new text applied; a string returned earlier does not change. The rules' order and
// spacing come through untouched, which matters for rules that depend on each other. For example,
// a link button has no border and 9px of top padding, and on focus a 1px border with 8px of
// padding, so 0 + 9 equals 1 + 8 and the button does not move when it gains focus.
QString qss() {
  // Compiled on the first call and kept for later ones. A name starts with a capital and runs on
  // as far as capitals, digits and underscores go, so "$NAV_TEXT" is read as NAV_TEXT and not as
  // NAV followed by "_TEXT", and "$NAV_2" keeps its digit. A semicolon, comma, space or quote ends
  // it. The dollar sign is required, which is why CHEVRON_DOWN, CHEVRON_UP and CHECKMARK pass
  // through. A marker therefore can't be followed directly by a capital, digit or underscore meant
  // as plain text.
  static const QRegularExpression marker(QStringLiteral("\\$([A-Z][A-Z0-9_]*)"));
  // The positions used below count UTF-16 units of this string, not bytes of the template, so the
  // matching and the cutting must both work on it. It also has to stay alive and unchanged through
  // the loop, because the views taken from it only point into its text and do not own a copy.
  const QString rules = QString::fromUtf8(RULES);
  QString sheet;
  // Room for the template and a quarter more, so that 20000 characters reserve 25000 and the many
  // small appends seldom need a new allocation. It is only an estimate: values may be shorter or
  // longer than their markers, and the string still grows by itself if the room runs out.
  sheet.reserve(rules.size() + rules.size() / 4);
  // The start of the template text not yet written out. At the top of each round, everything
  // before this position is already in the sheet, with its markers replaced, and nothing from it
  // onwards is.
  qsizetype from = 0;
  // The matches come from left to right and do not overlap, so the position above only moves
  // forward. The loop header has no step part because `next` in the body moves the iterator on;
  // leaving out that call would make the loop endless. The search runs over the template and not
  // over the growing sheet, so an inserted value is not searched again, and a dollar sign inside
  // one would stay as it is.
  for (auto it = marker.globalMatch(rules); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Copies the plain text between the previous marker and this one. In "color: $TEXT; }" the
    // marker starts at 7, so the first round takes the 7 characters of "color: ". If two markers
    // stood side by side the length would be 0 and nothing would be added. The second argument is
    // a length and not an end position, hence the subtraction. Going through a view avoids a
    // temporary string for every piece.
    sheet += QStringView(rules).mid(from, m.capturedStart() - from);
    // Group 1 is the name alone, TEXT in the example, while group 0 would bring the dollar sign
    // along and match no name.
    sheet += value_of(m.captured(1));
    // The end of the whole match, one past the name's last character: 7 + 5 = 12 in the example,
    // so the next piece begins with the semicolon. Moving on to the start of the match instead
    // would leave the marker's own text in the sheet beside its value.
    from = m.capturedEnd();
  }
  // The loop only writes text that stands before a marker, so the rest has to be added here.
  // Without it the sheet would lose the closing "; }" of its last rule. With no marker in the
  // template, the position would still be 0 and this line would copy all of it.
  sheet += QStringView(rules).mid(from);
  // Image words such as url(CHEVRON_DOWN) are still in the text at this point. They have to be
  // replaced by real paths before the sheet is applied, or the arrows and check marks have no
  // picture to load.
  return sheet;
}

}  // namespace app::theme

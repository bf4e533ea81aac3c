/*
 * Holds the two colour sets and copies the chosen one into the global strings that the rest of the
 * window reads. `use` drives everything: it looks up each pair of the set in the `tokens` table,
 * writes the colour through the stored address, then refreshes the aliases, then rebuilds the rows
 * of `STATUS`. Each step reads what the one before it wrote, so their order matters. `loaded` runs
 * `use` once during static initialisation, so the strings hold the light colours without an
 * explicit call.
 */
#include "app/theme/theme.h"

namespace app::theme {

// Must stay above `loaded`: statics of one file are initialised from top to bottom, and `use`
// would otherwise walk a set that is not built yet. Colours are plain text that both style sheets
// and QColor can read, except OVERLAY, whose rgba() form works in a style sheet but not in
// QColor's string constructor.
const TokenSet LIGHT = {
    {"NAV", "#172B45"},         {"NAV_2", "#203B5B"},
    {"NAV_TEXT", "#DCE6F0"},    {"NAV_MUTED", "#8EA3BA"},
    {"PRIMARY_ON_NAV", "#19B3A0"}, {"PAPER", "#EDF1F5"},
    {"SHEET", "#FFFFFF"},       {"RULE", "#DCE3E8"},
    {"RULE_SOFT", "#EBEFF2"},   {"FIELD_LINE", "#C9D2DA"},
    {"FIELD_HOVER", "#98A6B3"}, {"ROW_ALT", "#FAFBFC"},
    {"SCROLL", "#C9D2DA"},      {"CHIP_BG", "#EEF2F5"},
    {"TEXT", "#172B45"},        {"TEXT_2", "#344054"},
    {"MUTED", "#667085"},       {"LEDGER", "#087F70"},
    {"LEDGER_DARK", "#066B60"}, {"LEDGER_SOFT", "#E1F2EF"},
    {"LEDGER_TINT", "#F1F8F7"}, {"LEDGER_LINE", "#B5DCD5"},
    {"ON_PRIMARY", "#FFFFFF"},  {"FOCUS", "#5FB8AC"},
    {"DEBIT", "#C2413B"},       {"CREDIT", "#16845B"},
    {"AMBER", "#B7791F"},       {"AMBER_SOFT", "#FDF4E3"},
    {"AMBER_LINE", "#F0D9A8"},  {"AMBER_TEXT", "#7A4F0D"},
    {"INFO", "#2775B6"},        {"INFO_SOFT", "#E7F0F9"},
    {"DANGER_SOFT", "#FBE8E7"}, {"DISABLED_BG", "#F2F4F6"},
    {"DISABLED_TEXT", "#98A2B3"}, {"DISABLED_PRIMARY", "#9FC9C2"},
    {"OVERLAY", "rgba(245,247,248,0.94)"},
};

// Has the same names as LIGHT. A name left out here would keep its light colour after a switch,
// since `use` only writes the names it finds in the set. Names do not promise a shade: LEDGER_DARK
// is brighter than LEDGER here, and ON_PRIMARY turns from white to nearly black.
const TokenSet DARK = {
    {"NAV", "#0E1A29"},         {"NAV_2", "#1A2B40"},
    {"NAV_TEXT", "#D5E0EC"},    {"NAV_MUTED", "#7D91A8"},
    {"PRIMARY_ON_NAV", "#2EC4B0"}, {"PAPER", "#111A24"},
    {"SHEET", "#172230"},       {"RULE", "#2A3A4C"},
    {"RULE_SOFT", "#223142"},   {"FIELD_LINE", "#37495D"},
    {"FIELD_HOVER", "#5B7088"}, {"ROW_ALT", "#1A2635"},
    {"SCROLL", "#3A4D63"},      {"CHIP_BG", "#213044"},
    {"TEXT", "#E6EDF3"},        {"TEXT_2", "#C3CFDB"},
    {"MUTED", "#98A6B5"},       {"LEDGER", "#19A391"},
    {"LEDGER_DARK", "#2EC4B0"}, {"LEDGER_SOFT", "#173D3A"},
    {"LEDGER_TINT", "#1A2E33"}, {"LEDGER_LINE", "#24584F"},
    {"ON_PRIMARY", "#06231F"},  {"FOCUS", "#2EC4B0"},
    {"DEBIT", "#F07B74"},       {"CREDIT", "#4CC38A"},
    {"AMBER", "#E0A642"},       {"AMBER_SOFT", "#3A2F1A"},
    {"AMBER_LINE", "#5C4A22"},  {"AMBER_TEXT", "#F1CB86"},
    {"INFO", "#6AAEE8"},        {"INFO_SOFT", "#1B2D42"},
    {"DANGER_SOFT", "#3D2224"}, {"DISABLED_BG", "#1C2735"},
    {"DISABLED_TEXT", "#5E6E80"}, {"DISABLED_PRIMARY", "#2B5852"},
    {"OVERLAY", "rgba(17,26,36,0.94)"},
};

// These strings start empty and get their text from `use`. A new token needs a definition here, a
// row in `tokens` and a colour in both sets.
QString NAV, NAV_2, NAV_TEXT, NAV_MUTED, PRIMARY_ON_NAV;
QString PAPER, SHEET, RULE, RULE_SOFT, FIELD_LINE, FIELD_HOVER, ROW_ALT, SCROLL, CHIP_BG;
QString TEXT, TEXT_2, MUTED;
QString LEDGER, LEDGER_DARK, LEDGER_SOFT, LEDGER_TINT, LEDGER_LINE, ON_PRIMARY, FOCUS;
QString DEBIT, CREDIT, AMBER, AMBER_SOFT, AMBER_LINE, AMBER_TEXT, INFO, INFO_SOFT, DANGER_SOFT;
QString DISABLED_BG, DISABLED_TEXT, DISABLED_PRIMARY, OVERLAY;

// Aliases are strings of their own, not references, so writing to a token directly leaves its
// alias on the old colour until `use` runs again.
QString INK, INK_2, INK_LINE, INK_TEXT, INK_MUTED, NAVY, BG, CARD, LINE, LINE_SOFT;
QString BLUE, BLUE_DARK, BLUE_SOFT, GREEN, RED, ORANGE;

// After `use` this is exactly "dark" or "light", whatever text was passed in.
QString MODE;
StatusTable STATUS;

namespace {

// Ties a token's name to the address of its global string, so one loop can write by name and
// another can read by name.
struct Named {
  const char* name;
  QString* value;
};

// Built on the first call, which comes from `loaded`. It stores addresses, not colours, so it
// stays right through every switch.
const std::vector<Named>& tokens() {
  static const std::vector<Named> all = {
      {"NAV", &NAV},
      {"NAV_2", &NAV_2},
      {"NAV_TEXT", &NAV_TEXT},
      {"NAV_MUTED", &NAV_MUTED},
      {"PRIMARY_ON_NAV", &PRIMARY_ON_NAV},
      {"PAPER", &PAPER},
      {"SHEET", &SHEET},
      {"RULE", &RULE},
      {"RULE_SOFT", &RULE_SOFT},
      {"FIELD_LINE", &FIELD_LINE},
      {"FIELD_HOVER", &FIELD_HOVER},
      {"ROW_ALT", &ROW_ALT},
      {"SCROLL", &SCROLL},
      {"CHIP_BG", &CHIP_BG},
      {"TEXT", &TEXT},
      {"TEXT_2", &TEXT_2},
      {"MUTED", &MUTED},
      {"LEDGER", &LEDGER},
      {"LEDGER_DARK", &LEDGER_DARK},
      {"LEDGER_SOFT", &LEDGER_SOFT},
      {"LEDGER_TINT", &LEDGER_TINT},
      {"LEDGER_LINE", &LEDGER_LINE},
      {"ON_PRIMARY", &ON_PRIMARY},
      {"FOCUS", &FOCUS},
      {"DEBIT", &DEBIT},
      {"CREDIT", &CREDIT},
      {"AMBER", &AMBER},
      {"AMBER_SOFT", &AMBER_SOFT},
      {"AMBER_LINE", &AMBER_LINE},
      {"AMBER_TEXT", &AMBER_TEXT},
      {"INFO", &INFO},
      {"INFO_SOFT", &INFO_SOFT},
      {"DANGER_SOFT", &DANGER_SOFT},
      {"DISABLED_BG", &DISABLED_BG},
      {"DISABLED_TEXT", &DISABLED_TEXT},
      {"DISABLED_PRIMARY", &DISABLED_PRIMARY},
      {"OVERLAY", &OVERLAY},
  };
  return all;
}

// Alias → the token it follows.
const std::vector<std::pair<Named, const QString*>>& aliases() {
  // Two aliases may follow the same token: INK and NAVY both take NAV, so in light mode both read
  // "#172B45". Each source is a token, not another alias, so one pass in any order is enough.
  static const std::vector<std::pair<Named, const QString*>> all = {
      {{"INK", &INK}, &NAV},
      {{"INK_2", &INK_2}, &NAV_2},
      {{"INK_LINE", &INK_LINE}, &NAV_2},
      {{"INK_TEXT", &INK_TEXT}, &NAV_TEXT},
      {{"INK_MUTED", &INK_MUTED}, &NAV_MUTED},
      {{"NAVY", &NAVY}, &NAV},
      {{"BG", &BG}, &PAPER},
      {{"CARD", &CARD}, &SHEET},
      {{"LINE", &LINE}, &RULE},
      {{"LINE_SOFT", &LINE_SOFT}, &RULE_SOFT},
      {{"BLUE", &BLUE}, &LEDGER},
      {{"BLUE_DARK", &BLUE_DARK}, &LEDGER_DARK},
      {{"BLUE_SOFT", &BLUE_SOFT}, &LEDGER_SOFT},
      {{"GREEN", &GREEN}, &CREDIT},
      {{"RED", &RED}, &DEBIT},
      {{"ORANGE", &ORANGE}, &AMBER},
  };
  return all;
}

// The window starts light, before anything reads a token.
const bool loaded = (use(), true);

}  // namespace

// A linear search over a handful of rows. The result points into `rows_`, so it must not be kept
// across a call to `use`, which clears them.
const StatusLook* StatusTable::find(const QString& key) const {
  for (const auto& [k, look] : rows_)
    if (k == key) return &look;
  return nullptr;
}

// The comparison is case-sensitive, so "Dark" gives the light set. Existing strings are
// overwritten in place; nothing here repaints a widget or reapplies a style sheet, which is left
// to the caller.
void use(const QString& mode) {
  MODE = mode == QLatin1String("dark") ? QStringLiteral("dark") : QStringLiteral("light");
  const TokenSet& set = MODE == QLatin1String("dark") ? DARK : LIGHT;
  // A name in the set without a row in `tokens` is passed over silently.
  for (const auto& [name, colour] : set)
    for (const Named& t : tokens())
      if (name == QLatin1String(t.name)) *t.value = colour;
  // Has to follow the token loop, or the aliases would take the colours of the previous mode.
  for (const auto& [alias, source] : aliases()) *alias.value = *source;

  // Rows hold copies of the colours, so they are rebuilt on each switch. Keys are what `find`
  // matches; labels are display text. Some looks share colours and differ only in label, such as
  // "matched" and "posted".
  STATUS.rows_.clear();
  STATUS.rows_ = {
      {"matched", {"Matched", CREDIT, LEDGER_SOFT}},
      {"probable", {"Probable match", INFO, INFO_SOFT}},
      {"reconciled", {"Reconciled", INFO, INFO_SOFT}},
      {"ready", {"Ready to post", LEDGER, LEDGER_SOFT}},
      {"needs", {"Needs ledger", AMBER, AMBER_SOFT}},
      {"review", {"Review amount", DEBIT, DANGER_SOFT}},
      {"missing", {"Missing line", DEBIT, DANGER_SOFT}},
      {"skipped", {"Not posting", MUTED, CHIP_BG}},
      {"posted", {QStringLiteral("Posted \u2713"), CREDIT, LEDGER_SOFT}},
      {"unconfirmed", {"Not confirmed", AMBER, AMBER_SOFT}},
  };
}

// Tokens are searched before aliases, and names are case-sensitive. The caller gets the current
// text by value, so it does not follow a later switch.
QString token(const QString& name) {
  for (const Named& t : tokens())
    if (name == QLatin1String(t.name)) return *t.value;
  for (const auto& [alias, source] : aliases())
    if (name == QLatin1String(alias.name)) return *alias.value;
  return {};
}

}  // namespace app::theme

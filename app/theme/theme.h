#pragma once
#include <QString>
#include <utility>
#include <vector>

// The window's colours in one place. Two token sets exist, light and dark; the
// active one stands in the named values below, which every window part reads
// when it builds a style or paints (never a copy taken at start-up), so one
// `use` call switches the whole window. Window thread only.
namespace app::theme {

// A token set: token name → colour text, in the order of the tokens.
using TokenSet = std::vector<std::pair<QString, QString>>;

extern const TokenSet LIGHT;
extern const TokenSet DARK;

// The active tokens.
extern QString NAV, NAV_2, NAV_TEXT, NAV_MUTED, PRIMARY_ON_NAV;
extern QString PAPER, SHEET, RULE, RULE_SOFT, FIELD_LINE, FIELD_HOVER, ROW_ALT, SCROLL, CHIP_BG;
extern QString TEXT, TEXT_2, MUTED;
extern QString LEDGER, LEDGER_DARK, LEDGER_SOFT, LEDGER_TINT, LEDGER_LINE, ON_PRIMARY, FOCUS;
extern QString DEBIT, CREDIT, AMBER, AMBER_SOFT, AMBER_LINE, AMBER_TEXT, INFO, INFO_SOFT, DANGER_SOFT;
extern QString DISABLED_BG, DISABLED_TEXT, DISABLED_PRIMARY, OVERLAY;

// Older names some window parts still use; each follows one token of the
// active set.
extern QString INK, INK_2, INK_LINE, INK_TEXT, INK_MUTED, NAVY, BG, CARD, LINE, LINE_SOFT;
extern QString BLUE, BLUE_DARK, BLUE_SOFT, GREEN, RED, ORANGE;

// "light" or "dark": the active set.
extern QString MODE;

// Font families of the interface and of the register's narrations.
inline const QString UI_FONT = QStringLiteral("Segoe UI");
inline const QString TABLE_FONT = QStringLiteral("Segoe UI");

// How a register row's display status looks.
struct StatusLook {
  QString label;
  QString fg;  // colour text
  QString bg;  // colour text
};

// Display-status key → look, in the register's order. One object for the life
// of the process: a switch refills it in place, so a kept reference sees the
// new colours.
class StatusTable {
 public:
  using Row = std::pair<QString, StatusLook>;
  const StatusLook* find(const QString& key) const;
  bool contains(const QString& key) const { return find(key) != nullptr; }
  const std::vector<Row>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }
  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }

 private:
  friend void use(const QString& mode);
  std::vector<Row> rows_;
};

extern StatusTable STATUS;

// Switch the theme tokens (the named values are updated in place). Exactly
// "dark" selects the dark set; anything else the light one.
void use(const QString& mode = QStringLiteral("light"));

// The active value of a token or alias by its name; empty for an unknown name.
QString token(const QString& name);

}  // namespace app::theme

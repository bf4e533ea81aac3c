#pragma once
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

// Factories shared by every window part, so the same kind of control looks and
// behaves alike everywhere. Their look comes from the stylesheet.
namespace app::widgets {

struct ButtonLook {
  bool primary = false;
  bool link = false;
  bool chip = false;
  bool seg = false;
};

// A push button with a pointing-hand cursor; each look asked for is a true
// dynamic property the stylesheet matches. Chip and segment buttons stand for
// a choice and are checkable.
QPushButton* button(const QString& text, ButtonLook look = {}, QWidget* parent = nullptr);

// Gives a control its "tight" look (the stylesheet's rules for the property
// `tight`: less padding around its words) or its usual one, and has it drawn
// again in that look: a window short of height keeps its rows.
void set_tight(QWidget* widget, bool on);

// A push button that stands for a row of a list (a recent statement): Enter
// and Return open it as Space and a click do, wherever it sits.
class RowButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A small label drawn as a tag ("Tag"), or on the soft accent ("TagBlue").
QLabel* tag(const QString& text, bool blue = false);

// The editable ledger box: the ledgers in their order and the new-ledger entry
// last; typed text is never added as an item; type-ahead matches anywhere in a
// name, ignoring case, and lists the closest first (`rank_ledgers`).
QComboBox* ledger_combo(QWidget* parent, const QStringList& ledgers);

// An editable box narrower than its text shows the start of the text, where a
// name is told apart, rather than its tail: whenever the text is set or the
// user leaves the box. While the user types the cursor stays where it is.
void show_start(QComboBox* box);

// `names` in the order type-ahead lists them for `typed`: the exact name, then
// names starting with it, then names with a word starting with it, then the
// rest; alphabetical (ignoring case) within each.
QStringList rank_ledgers(QStringList names, const QString& typed);

}  // namespace app::widgets

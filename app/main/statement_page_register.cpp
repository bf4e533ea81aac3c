/*
 * Builds the register panel from the top down and leaves pointers to its widgets in MainWindow,
 * where other code finds them. The chips, the direction buttons and the search box each end in
 * w._filter, passing only the fields they change. The handlers are connected with the window as
 * context, so they go when it goes. The chip and search rows must exist before the filters are
 * placed in their grid, and the line table's own grid comes last.
 */
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/main/icons.h"
#include "app/main/main_window.h"
#include "app/main/statement_page_parts.h"
#include "app/register_commands/register_commands.h"
#include "app/rows/filter.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"

// The register panel's frame and its bar: the status chips, the direction
// segment, the search box and the Filters button.
namespace app::main {

namespace {

// The key does three jobs: it is the button's "key" property, its place in w.chip_btns and the
// status handed to w._filter. A changed key must therefore change wherever it is looked up.
struct ChipSpec {
  const char* key;
  const char* label;
};

// The chips in their order: "All", the three group tabs, the single statuses.
constexpr ChipSpec CHIPS[] = {
    {"all", "All"},
    {"topost", "To post in Tally"},
    {"intally", "In Tally"},
    {"attention", "Needs attention"},
    {"missing", "Missing lines"},
    {"needs", "Needs ledger"},
    {"ready", "Ready to post"},
    {"review", "Review"},
    {"probable", "Probable"},
    {"matched", "Matched"},
    {"reconciled", "Reconciled"},
    {"skipped", "Skipped"},
};

// The group tabs' dot colours, read from the theme when the page is built.
QString group_tab_colour(const QString& key) {
  // A key with no colour gets an empty string, which chips_row takes to mean a plain chip with no
  // dot and no "big" property.
  if (key == u"topost") return theme::AMBER;
  if (key == u"intally") return theme::CREDIT;
  if (key == u"attention") return theme::DEBIT;
  return {};
}

// The status box follows a chip by item data: a single status selects its
// entry, "All" and the group tabs "Any status".
void follow_chip(MainWindow& w, const QString& key) {
  // findData gives -1 for a key the box does not hold, and max turns that into entry 0. So
  // "topost", if not in the box, selects the first entry rather than clearing the selection.
  if (!w.f_status) return;
  w.f_status->setCurrentIndex(std::max(0, w.f_status->findData(key)));
}

QWidget* chips_row(MainWindow& w) {
  w.chips_w = new QWidget;
  auto* row = new QHBoxLayout(w.chips_w);
  row->setContentsMargins(16, 6, 16, 4);
  row->setSpacing(2);
  w.chips = new QButtonGroup(&w);
  // Cleared so that a second build leaves no pointers to the earlier buttons.
  w.chip_btns.clear();
  for (const ChipSpec& spec : CHIPS) {
    const QString key = QString::fromLatin1(spec.key);
    const QString label = QString::fromUtf8(spec.label);
    QPushButton* b = widgets::button(label, {.chip = true});
    b->setProperty("key", key);
    b->setProperty("base", label);
    if (const QString colour = group_tab_colour(key); !colour.isEmpty()) {
      b->setIcon(dot_icon(colour));
      b->setProperty("big", true);
    }
    w.chips->addButton(b);
    w.chip_btns[key] = b;
    row->addWidget(b);
  }
  // The "all" key must stay in CHIPS: the lookup would otherwise insert a null button and use it.
  // setChecked does not emit buttonClicked, so no filtering runs while the page is built.
  w.chip_btns[QStringLiteral("all")]->setChecked(true);
  QObject::connect(w.chips, &QButtonGroup::buttonClicked, &w, [&w](QAbstractButton* b) {
    const QString key = b->property("key").toString();
    follow_chip(w, key);
    // Lines already in Tally are what these chips are for: the "not done"
    // view would show none of them.
    const bool done_chip = key == u"intally" || rows::group(QStringLiteral("intally"))->contains(key);
    // The progress box is moved to "any" first, then status and progress go to the filter in one
    // call. With any other chip or progress view only the status is passed.
    if (done_chip && w.proxy && w.proxy->prog == u"notdone") {
      if (w.f_prog) w.f_prog->setCurrentIndex(std::max(0, w.f_prog->findData(QStringLiteral("any"))));
      w._filter({.status = key, .prog = QStringLiteral("any")});
      return;
    }
    w._filter({.status = key});
  });
  row->addStretch(1);
  return w.chips_w;
}

QFrame* direction_segment(MainWindow& w) {
  auto* seg = new QFrame;
  seg->setObjectName(QStringLiteral("Seg"));
  auto* h = new QHBoxLayout(seg);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  w.dirs = new QButtonGroup(&w);
  for (const auto& [key, text] : {std::pair{"all", "All"}, std::pair{"in", "In"}, std::pair{"out", "Out"}}) {
    QPushButton* b = widgets::button(QString::fromLatin1(text), {.seg = true});
    b->setProperty("key", QString::fromLatin1(key));
    w.dirs->addButton(b);
    h->addWidget(b);
    if (QLatin1String(key) == u"all") b->setChecked(true);
  }
  QObject::connect(w.dirs, &QButtonGroup::buttonClicked, &w,
                   [&w](QAbstractButton* b) { w._filter({.dir = b->property("key").toString()}); });
  return seg;
}

QWidget* search_row(MainWindow& w) {
  w.search_w = new QWidget;
  auto* row = new QHBoxLayout(w.search_w);
  row->setContentsMargins(16, 0, 16, 10);
  row->setSpacing(8);
  row->addWidget(direction_segment(w));
  w.search = new QLineEdit;
  w.search->setObjectName(QStringLiteral("Search"));
  w.search->setPlaceholderText(QStringLiteral("Search narration, ledger or amount   (Ctrl+F)"));
  w.search->setClearButtonEnabled(true);
  // textChanged fires on each edit, including the clear button. Outer spaces are dropped, so "
  // rent " filters as "rent".
  QObject::connect(w.search, &QLineEdit::textChanged, &w,
                   [&w](const QString& text) { w._filter({.text = text.trimmed()}); });
  row->addWidget(w.search);
  w.b_filters = widgets::button(QStringLiteral("Filters"));
  w.b_filters->setToolTip(QStringLiteral("Amount range, exact amount, dates and ledger"));
  // fpanel is read at the click, since it is built after this row. isHidden tells the panel's own
  // state, where isVisible would also be false for a hidden parent.
  QObject::connect(w.b_filters, &QPushButton::clicked, &w, [&w] { w.fpanel->setVisible(w.fpanel->isHidden()); });
  row->addWidget(w.b_filters);
  return w.search_w;
}

// Other areas may not have built their bars yet.
void add_if_built(QVBoxLayout* layout, QWidget* widget) {
  if (widget) layout->addWidget(widget);
}

}  // namespace

QFrame* build_register_panel(MainWindow& w) {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("Panel"));
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  add_if_built(v, w.register_commands()._command_bar());

  // The returned rows are not needed here: both functions also store them in w.chips_w and
  // w.search_w.
  chips_row(w);
  w.fgrid = new QGridLayout;
  w.fgrid->setContentsMargins(0, 0, 0, 0);
  w.fgrid->setSpacing(0);
  v->addLayout(w.fgrid);
  search_row(w);
  w._fwide.reset();
  w._place_filters(false);

  w.fpanel = w._filter_panel();
  v->addWidget(w.fpanel);
  QWidget* bulk = w.register_commands()._bulk_bar();
  // The cast gives null when the bar is missing or is no QFrame. In the second case the widget is
  // still added below, but w.bulk stays null.
  w.bulk = qobject_cast<QFrame*>(bulk);
  add_if_built(v, bulk);

  build_register_grid(w, v);
  return panel;
}

}  // namespace app::main

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/rows/filter.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/theme/icons.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"

// The register panel's frame and its bar: the status chips, the direction
// segment, the search box and the Filters button.
namespace app::statement_page {

namespace {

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
  if (key == u"topost") return theme::AMBER;
  if (key == u"intally") return theme::CREDIT;
  if (key == u"attention") return theme::DEBIT;
  return {};
}

// The status box follows a chip by item data: a single status selects its
// entry, "All" and the group tabs "Any status".
void follow_chip(QComboBox* status, const QString& key) {
  if (!status) return;
  status->setCurrentIndex(std::max(0, status->findData(key)));
}

void add_if_given(QVBoxLayout* layout, QWidget* widget) {
  if (widget) layout->addWidget(widget);
}

}  // namespace

QWidget* LineTable::_chips_row() {
  _chips_w = new QWidget;
  auto* row = new QHBoxLayout(_chips_w);
  row->setContentsMargins(16, 6, 16, 4);  // tighter in a cramped window (set_tight)
  row->setSpacing(2);
  _chips = new QButtonGroup(&_shell.window_widget());
  _chip_btns.clear();
  for (const ChipSpec& spec : CHIPS) {
    const QString key = QString::fromLatin1(spec.key);
    const QString label = QString::fromUtf8(spec.label);
    QPushButton* b = widgets::button(label, {.chip = true});
    b->setProperty("key", key);
    b->setProperty("base", label);
    if (const QString colour = group_tab_colour(key); !colour.isEmpty()) {
      b->setIcon(theme::dot_icon(colour));
      b->setProperty("big", true);
    }
    _chips->addButton(b);
    _chip_btns[key] = b;
    row->addWidget(b);
  }
  _chip_btns[QStringLiteral("all")]->setChecked(true);
  QObject::connect(_chips, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
    const QString key = b->property("key").toString();
    follow_chip(_f_status, key);
    // A chip shows every line it counts: the "not done" view would hide the
    // lines in Tally and the probable matches among them. The first chip is
    // that view while it is on ("Not posted"), and keeps it.
    if (_proxy && _proxy->prog == u"notdone" && key != u"all") {
      if (_f_prog) _f_prog->setCurrentIndex(std::max(0, _f_prog->findData(QStringLiteral("any"))));
      _filter({.status = key, .prog = QStringLiteral("any")});
      return;
    }
    _filter({.status = key});
  });
  row->addStretch(1);
  return _chips_w;
}

QFrame* LineTable::_direction_segment() {
  auto* seg = new QFrame;
  seg->setObjectName(QStringLiteral("Seg"));
  auto* h = new QHBoxLayout(seg);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  _dirs = new QButtonGroup(&_shell.window_widget());
  for (const auto& [key, text] : {std::pair{"all", "All"}, std::pair{"in", "In"}, std::pair{"out", "Out"}}) {
    QPushButton* b = widgets::button(QString::fromLatin1(text), {.seg = true});
    b->setProperty("key", QString::fromLatin1(key));
    _dirs->addButton(b);
    h->addWidget(b);
    if (QLatin1String(key) == u"all") b->setChecked(true);
  }
  QObject::connect(_dirs, &QButtonGroup::buttonClicked, this,
                   [this](QAbstractButton* b) { _filter({.dir = b->property("key").toString()}); });
  return seg;
}

QWidget* LineTable::_search_row() {
  _search_w = new QWidget;
  auto* row = new QHBoxLayout(_search_w);
  row->setContentsMargins(16, 0, 16, 10);
  row->setSpacing(8);
  row->addWidget(_direction_segment());
  _search = new QLineEdit;
  _search->setObjectName(QStringLiteral("Search"));
  _search->setPlaceholderText(QStringLiteral("Search narration, ledger or amount   (Ctrl+F)"));
  _search->setClearButtonEnabled(true);
  QObject::connect(_search, &QLineEdit::textChanged, this,
                   [this](const QString& text) { _filter({.text = text.trimmed()}); });
  row->addWidget(_search);
  _b_filters = widgets::button(QStringLiteral("Filters"));
  _b_filters->setToolTip(QStringLiteral("Amount range, exact amount, dates and ledger"));
  QObject::connect(_b_filters, &QPushButton::clicked, this, [this] { _fpanel->setVisible(_fpanel->isHidden()); });
  row->addWidget(_b_filters);
  return _search_w;
}

void LineTable::use_parts(const Parts& parts) {
  if (parts.model) _model = parts.model;
  if (parts.proxy) _proxy = parts.proxy;
  if (parts.table) _table = parts.table;
  if (parts.b_filters) _b_filters = parts.b_filters;
  if (parts.chips) _chips = parts.chips;
}

QFrame* LineTable::build_panel(QWidget* command_bar, QWidget* bulk_bar) {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("Panel"));
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  add_if_given(v, command_bar);

  _chips_row();
  _fgrid = new QGridLayout;
  _fgrid->setContentsMargins(0, 0, 0, 0);
  _fgrid->setSpacing(0);
  v->addLayout(_fgrid);
  _search_row();
  _fwide.reset();
  _place_filters(false);

  _fpanel = _filter_panel();
  v->addWidget(_fpanel);
  add_if_given(v, bulk_bar);

  _build_grid(v);
  return panel;
}

}  // namespace app::statement_page

/*
 * Builds the settings form: a scrolling column of cards, filled from _prefs.settings as each card
 * is made. The constructor calls the four build methods in the order the cards appear, and each
 * keeps the widgets needed later in members. Most fields just hold their value until the Save
 * settings button calls save(). The three appearance boxes act at once: theme and density are
 * announced by signals, and the start view is written to the preferences directly. Their handlers
 * are connected after the first selection, so building the page does not set them off.
 */
#include "app/pages/settings_page.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/features.h"
#include "app/installation/deployment.h"
#include "app/pages/page_header.h"
#include "app/pages/settings_page_values.h"
#include "app/pages/vtypes.h"
#include "app/services/notices.h"
#include "app/services/opener.h"
#include "app/services/preferences.h"
#include "app/workspace/workspace.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "zel/tally/endpoint.h"

namespace app::pages {

namespace {

// A fixed width, widened where the longest entry would not show whole.
void fix_width(QWidget* box, int width) {
  // Style rules for font and padding reach a widget when it is polished, normally as it is first
  // shown. Polishing it here lets sizeHint() measure the final look.
  box->ensurePolished();
  // A box asked for at 260 whose entries need 300 becomes 300 wide; one that needs 200 stays at
  // 260. The entries must be in the box before this call, since later ones are not measured.
  box->setFixedWidth(std::max(width, box->sizeHint().width()));
}

// Here a pair is label first and value second, the reverse of OCR_MODES and DPI. The value travels
// as item data, so a label can be reworded without touching what is stored.
QComboBox* choice_box(const std::vector<std::pair<QString, QString>>& items, int width) {
  auto* box = new QComboBox;
  for (const auto& [label, value] : items) box->addItem(label, value);
  fix_width(box, width);
  return box;
}

void select_data(QComboBox* box, const QVariant& value) {
  const int index = box->findData(value);
  // A value that no entry carries selects the first entry, which makes the first entry of each
  // list its fallback. A stored density this page doesn't offer shows as Comfortable.
  box->setCurrentIndex(index < 0 ? 0 : index);
}

}  // namespace

// Pairs of stored value and label. The value is what the settings hold and must stay stable, while
// the label may change. The first entry also appears when the stored value is unknown.
const std::vector<std::pair<QString, QString>> SettingsPage::OCR_MODES = {
    {QStringLiteral("auto"), QStringLiteral("Automatic \u2013 only pages without text")},
    {QStringLiteral("always"), QStringLiteral("Always (every page)")},
};

// The values are whole numbers and not text, so they go into the box as integer item data, and a
// lookup has to search for a number.
const std::vector<std::pair<int, QString>> SettingsPage::DPI = {
    {200, QStringLiteral("200 dpi \u2013 faster")},
    {300, QStringLiteral("300 dpi \u2013 recommended")},
    {400, QStringLiteral("400 dpi \u2013 poor scans")},
};

QLabel* SettingsPage::_group(const QString& title) {
  auto* label = new QLabel(title.toUpper());
  label->setObjectName(QStringLiteral("SettingsGroup"));
  label->setContentsMargins(2, 8, 0, 0);
  return label;
}

// The card comes back without a parent. The caller fills the returned layout, then adds the card
// to the page body, which takes it over; a card that is not added would neither show nor be
// deleted with the page.
std::pair<QWidget*, QVBoxLayout*> SettingsPage::_card(const QString& title) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("Panel"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(20, 16, 20, 18);
  layout->setSpacing(10);
  auto* heading = new QLabel(title);
  heading->setObjectName(QStringLiteral("Section"));
  layout->addWidget(heading);
  return {card, layout};
}

QLabel* SettingsPage::_help(const QString& html) {
  auto* label = new QLabel(html);
  label->setObjectName(QStringLiteral("Help"));
  label->setWordWrap(true);
  // Rich text is set outright instead of being detected, so bold marks in the help texts work. A
  // literal angle bracket or ampersand in such a text has to be escaped.
  label->setTextFormat(Qt::RichText);
  return label;
}

QSpinBox* SettingsPage::_spin(int value, int lo, int hi) {
  auto* spin = new QSpinBox;
  // The range has to come before the value. A new spin box ends at 99, so a stored 110 days would
  // be cut to 99 even though the field allows 120. A value outside the range given here is shown
  // as the nearest limit.
  spin->setRange(lo, hi);
  spin->setValue(value);
  spin->setFixedWidth(84);
  spin->setAlignment(Qt::AlignCenter);
  return spin;
}

SettingsPage::SettingsPage(document::Document& document, services::Preferences& prefs,
    const services::Notices& notices, const services::Opener& opener, services::JobRunner& jobs,
    tally_session::TallySession& tally, statement_page::LineTable& line_table)
    : _document(document), _prefs(prefs), _notices(notices), _opener(opener), _jobs(jobs), _tally(tally),
      _line_table(line_table) {
  setObjectName(QStringLiteral("Page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  // Lets the form follow the width of the window, so that a scroll bar is needed just when the
  // content no longer fits.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* inner = new QWidget;
  // The inner widget covers the page, so it carries the same object name and gets the same
  // styling.
  inner->setObjectName(QStringLiteral("Page"));
  auto* body = new QVBoxLayout(inner);
  body->setContentsMargins(24, 20, 24, 24);
  body->setSpacing(14);
  scroll->setWidget(inner);

  body->addWidget(page_header(QStringLiteral("Settings"),
                              QStringLiteral("Connection to Tally, how bank lines are matched, and scanned PDFs.")));
  // The call order is the order on the page. build_appearance() also adds the bar with the save
  // button, which therefore stands between the appearance and the support cards.
  build_tally(body);
  build_statements(body);
  build_appearance(body);
  build_support(body);
  body->addStretch(1);
}

void SettingsPage::build_tally(QVBoxLayout* body) {
  const services::Settings& s = _prefs.settings;
  body->addWidget(_group(QStringLiteral("Tally")));

  // Both conditions must hold for the address card to be built. Otherwise thost and tport are not
  // set here, so code using them has to allow for that.
  if (deployment::TALLY_TESTING_BUILD && features::tally_address_setting()) {
    auto [card, layout] = _card(QStringLiteral("Tally address (testing)"));
    // Replaces the name Panel that _card() gave, so style rules and lookups by that name no longer
    // find this card.
    card->setObjectName(QStringLiteral("TestTallyCard"));
    // While KORVANE_TALLY_PORT is set it decides the address, whatever is stored.
    const std::optional<int> env_port = zel::endpoint::env_port();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("IP / computer")));
    // With the variable set, the fields show the address in force and not the stored one, so the
    // page doesn't display a setting that has no effect.
    thost = new QLineEdit(env_port ? QStringLiteral("localhost") : stored_host(s));
    thost->setFixedWidth(220);
    thost->setPlaceholderText(QStringLiteral("localhost or 192.168.1.5"));
    row->addWidget(thost);
    row->addWidget(new QLabel(QStringLiteral("Port")));
    tport = new QSpinBox;
    tport->setRange(1, 65535);
    tport->setValue(env_port ? *env_port : stored_port(s));
    tport->setFixedWidth(100);
    row->addWidget(tport);
    // A single ampersand in a button text marks a shortcut letter; the doubled one shows as one
    // plain character.
    auto* save_address = widgets::button(QStringLiteral("Save && reconnect"));
    auto* reset = widgets::button(QStringLiteral("Reset to localhost:9000"), {.link = true});
    row->addWidget(save_address);
    row->addWidget(reset);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(_help(QStringLiteral(
        "Testing only. This box exists only when Korvane runs from the source folder; the installed version always "
        "uses localhost:9000 and has no address setting.")));
    if (env_port) {
      // The buttons are disabled along with the fields, because saving now would store the address
      // from the variable in place of the user's own. The list type is spelled out because the
      // four pointers have different types.
      for (QWidget* w : std::initializer_list<QWidget*>{thost, tport, save_address, reset}) w->setEnabled(false);
      layout->addWidget(_help(QStringLiteral("KORVANE_TALLY_PORT chose port %1: Korvane talks to localhost:%1 while "
                                             "it is set.")
                                  .arg(*env_port)));
    }
    body->addWidget(card);
    connect(save_address, &QPushButton::clicked, this, [this] { _save_address(); });
    // Reset fills the fields and then goes through _save_address() like the other button, so both
    // take the same path and the fields show what was saved.
    connect(reset, &QPushButton::clicked, this, [this] {
      thost->setText(QStringLiteral("localhost"));
      tport->setValue(9000);
      _save_address();
    });
  }

  auto [card, layout] = _card(QStringLiteral("Voucher types"));
  layout->addWidget(_help(QStringLiteral(
      "Which voucher type Korvane uses for new entries in the selected company. If your company uses its own types "
      "(for example <b>Bank Payment</b>), choose them here. The lists come from Tally.")));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(8);
  int r = 0;
  for (const VtypeKind& kind : VTYPE_KINDS) {
    grid->addWidget(new QLabel(kind.label), r, 0);
    auto* box = new QComboBox;
    box->setFixedWidth(260);
    box->setEditable(false);
    // The base voucher type travels with its box, so code that has just the box can tell which
    // kind it stands for.
    box->setProperty("base", kind.base);
    grid->addWidget(box, r, 1);
    // Pairs the settings key of the kind with its box, in the order of VTYPE_KINDS, so the boxes
    // can be gone through without a member for each.
    vt.emplace_back(kind.key, box);
    ++r;
  }
  grid->setColumnStretch(2, 1);
  layout->addLayout(grid);
  vt_company = new QLabel;
  vt_company->setObjectName(QStringLiteral("Help"));
  vt_company->setTextFormat(Qt::RichText);
  layout->addWidget(vt_company);
  body->addWidget(card);
  // Comes last, once the boxes in vt and the company label exist. Up to here the boxes are empty.
  load_vtypes();
}

void SettingsPage::build_statements(QVBoxLayout* body) {
  const services::Settings& s = _prefs.settings;
  body->addWidget(_group(QStringLiteral("Bank lines and statements")));

  {
    // Each card stands in a block of its own, so the names card, layout and row can be used again
    // without one card's widgets landing in another.
    auto [card, layout] = _card(QStringLiteral("Matching bank lines with Tally"));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("A voucher in Tally may be dated up to")));
    // The limits differ on purpose of the two directions: 15 days before by default and up to 120,
    // but 5 days after and up to 60. Zero is allowed in both and leaves no room on that side.
    before = _spin(stored_whole(s, "days_before", 15), 0, 120);
    row->addWidget(before);
    row->addWidget(new QLabel(QStringLiteral("days before or")));
    after = _spin(stored_whole(s, "days_after", 5), 0, 60);
    row->addWidget(after);
    row->addWidget(new QLabel(QStringLiteral("days after the bank date.")));
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(_help(QStringLiteral("Cheques are usually entered in Tally a few days before they clear in the "
                                           "bank. Increase the first number if your cheques take longer to clear.")));
    body->addWidget(card);
  }
  {
    auto [card, layout] = _card(QStringLiteral("Bill-wise receipts"));
    bills_on = new QCheckBox(
        QStringLiteral("Choose the invoice (Agst Ref) for receipts from parties with bill-by-bill balances"));
    bills_on->setChecked(stored_flag(s, "bills_on"));
    layout->addWidget(bills_on);
    layout->addWidget(_help(QStringLiteral(
        "Bank lines rarely show the invoice number, so Korvane never guesses it. Select a receipt and press "
        "<b>B</b>: the party's pending bills are read from Tally and you tick the bill(s) it pays. The bills are "
        "checked with Tally again just before posting. Applies to statements opened after saving.")));
    body->addWidget(card);
  }
  {
    auto [card, layout] = _card(QStringLiteral("Scanned PDFs (OCR)"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // The empty fourth column takes the spare width, which keeps the fields and the Browse button
    // together on the left.
    grid->setColumnStretch(3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Use OCR")), 0, 0);
    ocr = new QComboBox;
    for (const auto& [value, label] : OCR_MODES) ocr->addItem(label, value);
    fix_width(ocr, 320);
    select_data(ocr, stored_text(s, "ocr", QStringLiteral("auto")));
    // Spans two columns, because the OCR program row below needs the second of them for its Browse
    // button.
    grid->addWidget(ocr, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Scan quality")), 1, 0);
    dpi = new QComboBox;
    for (const auto& [value, label] : DPI) dpi->addItem(label, value);
    fix_width(dpi, 320);
    select_dpi(dpi, s);
    grid->addWidget(dpi, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("OCR program")), 2, 0);
    tess = new QLineEdit(stored_text(s, "tesseract_cmd", {}));
    tess->setPlaceholderText(QStringLiteral("Leave empty \u2013 the built-in OCR engine is used"));
    // Wide enough to show the whole hint, with 32 for the frame and padding. A hint measuring 350
    // gives 382; one measuring 250 gives 282, which is raised to 320.
    tess->setMinimumWidth(std::max(320, tess->fontMetrics().horizontalAdvance(tess->placeholderText()) + 32));
    grid->addWidget(tess, 2, 1);
    auto* browse = widgets::button(QStringLiteral("Browse\u2026"));
    grid->addWidget(browse, 2, 2);
    layout->addLayout(grid);
    layout->addWidget(_help(QStringLiteral("Normal (downloaded) PDFs are read directly. OCR is only for scanned or "
                                           "photographed statements. Change the OCR program only if support asks "
                                           "you to.")));
    auto* cache_row = new QHBoxLayout;
    reset_cache = widgets::button(QStringLiteral("Reset reading cache"));
    reset_cache->setToolTip(QStringLiteral(
        "Korvane remembers how it read each scanned page for 30 days so re-opening is fast. Reset it if a scanned "
        "statement shows an old or wrong reading."));
    cache_row->addWidget(reset_cache);
    cache_msg = new QLabel;
    cache_msg->setObjectName(QStringLiteral("Muted"));
    cache_row->addWidget(cache_msg, 1);
    layout->addLayout(cache_row);
    body->addWidget(card);
    connect(browse, &QPushButton::clicked, this, [this] { _pick_file(tess); });
    connect(reset_cache, &QPushButton::clicked, this, [this] { _reset_cache(); });
  }
  {
    auto [card, layout] = _card(QStringLiteral("Reports"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new QLabel(QStringLiteral("Save reports in")));
    row->addSpacing(6);
    // Goes through stored_output() together with the default folder, unlike the OCR program field,
    // whose fallback is empty text.
    out = new QLineEdit(stored_output(s, _prefs.default_output()));
    out->setMinimumWidth(320);
    out->setMaximumWidth(560);
    row->addWidget(out, 1);
    auto* browse = widgets::button(QStringLiteral("Browse\u2026"));
    auto* open = widgets::button(QStringLiteral("Open folder"));
    row->addWidget(browse);
    row->addWidget(open);
    row->addStretch(1);
    layout->addLayout(row);
    body->addWidget(card);
    connect(browse, &QPushButton::clicked, this, [this] { _pick_dir(out); });
    // Takes the text in the field at the moment of the click, so a folder that was typed but not
    // yet saved is the one used.
    connect(open, &QPushButton::clicked, this,
            [this] { _opener.open(output_folder(out->text(), _prefs.default_output())); });
  }
  {
    auto [card, layout] = _card(QStringLiteral("History"));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Remember the last")));
    // The function needs its namespace here, as the plain name means the member being assigned.
    // The lowest choice is 1, so the history can't be switched off with this field.
    finished_kept = _spin(workspace::finished_kept(s), 1, 9999);
    row->addWidget(finished_kept);
    row->addWidget(new QLabel(QStringLiteral("finished statements in History and Recent.")));
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(_help(QStringLiteral("A statement is finished when every line is in Tally or was skipped. "
                                           "Statements still being posted are always remembered.")));
    body->addWidget(card);
  }
}

void SettingsPage::build_appearance(QVBoxLayout* body) {
  const services::Settings& s = _prefs.settings;
  body->addWidget(_group(QStringLiteral("Appearance")));
  auto [card, layout] = _card(QStringLiteral("Look of Korvane"));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(8);
  grid->setColumnStretch(2, 1);
  theme_cb = choice_box(
      {{QStringLiteral("Light"), QStringLiteral("light")}, {QStringLiteral("Dark"), QStringLiteral("dark")}}, 260);
  // The window shows a theme switched elsewhere in this box, found by name.
  theme_cb->setObjectName(QStringLiteral("theme_cb"));
  density = choice_box({{QStringLiteral("Comfortable"), QStringLiteral("comfortable")},
                        {QStringLiteral("Compact \u2013 more lines on screen"), QStringLiteral("compact")}},
                       260);
  start_view = choice_box({{QStringLiteral("Lines still to post (recommended)"), QStringLiteral("todo")},
                           {QStringLiteral("All lines"), QStringLiteral("all")}},
                          260);
  start_view->setToolTip(
      QStringLiteral("Lines already in Tally (matched) stay one click away: Progress \u2192 Already in Tally"));
  // The three boxes line up at the width of the widest.
  const int width = std::max({theme_cb->width(), density->width(), start_view->width()});
  for (QComboBox* box : {theme_cb, density, start_view}) box->setFixedWidth(width);
  const std::pair<QString, QComboBox*> rows[] = {{QStringLiteral("Theme"), theme_cb},
                                                 {QStringLiteral("Table rows"), density},
                                                 {QStringLiteral("Open a statement showing"), start_view}};
  int r = 0;
  for (const auto& [label, box] : rows) {
    grid->addWidget(new QLabel(label), r, 0);
    grid->addWidget(box, r, 1);
    ++r;
  }
  layout->addLayout(grid);
  layout->addWidget(_help(QStringLiteral("Changes apply straight away. Ctrl+Shift+L also switches light / dark.")));
  body->addWidget(card);

  // Shows the theme the window is using now rather than a stored setting, so the box is right even
  // if the two differ.
  select_data(theme_cb, theme::MODE);
  select_data(density, stored_text(s, "density", QStringLiteral("comfortable")));
  select_data(start_view, stored_text(s, "start_view", QStringLiteral("todo")));
  // Connected after the selections above. In the opposite order, showing a stored value that isn't
  // the first entry would count as a choice by the user.
  connect(theme_cb, &QComboBox::currentIndexChanged, this,
          [this] { emit theme_chosen(theme_cb->currentData().toString()); });
  connect(density, &QComboBox::currentIndexChanged, this,
          [this] { emit density_chosen(density->currentData().toString()); });
  connect(start_view, &QComboBox::currentIndexChanged, this, [this] {
    _prefs.settings["start_view"] = start_view->currentData().toString().toStdString();
    _prefs.save();
  });

  auto* bar = new QHBoxLayout;
  saved = new QLabel;
  saved->setObjectName(QStringLiteral("Saved"));
  bar->addWidget(saved, 1);
  auto* undo = widgets::button(QStringLiteral("Undo changes"), {.link = true});
  auto* store = widgets::button(QStringLiteral("Save settings"), {.primary = true});
  store->setMinimumWidth(160);
  bar->addWidget(undo);
  bar->addWidget(store);
  body->addLayout(bar);
  // Undo takes the values from the saved settings again, so edits in the fields that were not
  // saved are lost without a question.
  connect(undo, &QPushButton::clicked, this, [this] {
    _reload();
    _notices.toast(QStringLiteral("Changes undone - the saved settings are back"), 2500);
  });
  connect(store, &QPushButton::clicked, this, [this] { save(); });
}

void SettingsPage::build_support(QVBoxLayout* body) {
  body->addWidget(_group(QStringLiteral("Security and support")));
  {
    auto [card, layout] = _card(QStringLiteral("Sign-in"));
    auto* row = new QHBoxLayout;
    row->addWidget(_help(QStringLiteral("Korvane asks for a password when it opens. Change it here.")), 1);
    auto* change = widgets::button(QStringLiteral("Change password"));
    row->addWidget(change);
    layout->addLayout(row);
    body->addWidget(card);
    connect(change, &QPushButton::clicked, this, [this] { _change_pw(); });
  }
  {
    auto [card, layout] = _card(QStringLiteral("Diagnose Tally reading"));
    auto* row = new QHBoxLayout;
    row->addWidget(_help(QStringLiteral("Tries every way of reading vouchers from Tally for the last 120 days. Run it "
                                        "when Korvane can't see your vouchers and send the result to support.")),
                   1);
    auto* run = widgets::button(QStringLiteral("Run diagnosis"));
    row->addWidget(run, 0, Qt::AlignTop);
    // What it found goes to support as text: one press copies it all.
    diag_copy = widgets::button(QStringLiteral("Copy result"));
    // Nothing can be copied yet. The textChanged handler below enables the button once there is
    // text and disables it again when the box is emptied.
    diag_copy->setEnabled(false);
    row->addWidget(diag_copy, 0, Qt::AlignTop);
    layout->addLayout(row);
    diag_out = new QPlainTextEdit;
    diag_out->setObjectName(QStringLiteral("diag_out"));
    diag_out->setReadOnly(true);
    diag_out->setPlaceholderText(QStringLiteral("Results appear here."));
    diag_out->setFixedHeight(120);
    layout->addWidget(diag_out);
    body->addWidget(card);
    // The page just asks for the diagnosis by signal and does no reading from Tally itself; the
    // result is expected as text in diag_out.
    connect(run, &QPushButton::clicked, this, [this] { emit diagnosis_asked(); });
    // The placeholder is not part of toPlainText(), so an untouched box counts as empty.
    connect(diag_out, &QPlainTextEdit::textChanged, diag_copy,
            [this] { diag_copy->setEnabled(!diag_out->toPlainText().isEmpty()); });
    connect(diag_copy, &QPushButton::clicked, this, [this] {
      QGuiApplication::clipboard()->setText(diag_out->toPlainText());
      diag_copy->setText(QStringLiteral("Copied"));
    });
    // Takes back the word Copied when a new run starts, since it would otherwise seem to speak of
    // the new result.
    connect(run, &QPushButton::clicked, diag_copy, [this] { diag_copy->setText(QStringLiteral("Copy result")); });
  }
}

}  // namespace app::pages

/*
 * Puts buttons in their different styles and states, two tags, a ledger box and a money label on
 * one panel, so a single picture per theme shows them together. Registration only stores the
 * builder; each call makes a fresh panel, whose layout takes the widgets in as children, so the
 * returned pointer owns them all.
 */
#include <QGridLayout>
#include <QLabel>

#include "app/theme/fonts.h"
#include "app/widgets/buttons.h"
#include "tests/gallery/gallery.h"

namespace {

namespace w = app::widgets;

std::unique_ptr<QWidget> buttons_panel() {
  auto panel = std::make_unique<QWidget>();
  auto* grid = new QGridLayout(panel.get());
  grid->addWidget(w::button("Post to Tally", {.primary = true}), 0, 0);
  auto* disabled = w::button("Post to Tally", {.primary = true});
  disabled->setEnabled(false);
  grid->addWidget(disabled, 0, 1);
  grid->addWidget(w::button("Export"), 0, 2);
  grid->addWidget(w::button("Clear filters", {.link = true}), 0, 3);
  auto* chip = w::button("Needs ledger  42", {.chip = true});
  chip->setChecked(true);
  grid->addWidget(chip, 1, 0);
  grid->addWidget(w::button("Ready  1,204", {.chip = true}), 1, 1);
  auto* seg = w::button("In", {.seg = true});
  seg->setChecked(true);
  grid->addWidget(seg, 1, 2);
  grid->addWidget(w::button("Out", {.seg = true}), 1, 3);
  grid->addWidget(w::tag("GST"), 2, 0);
  grid->addWidget(w::tag("Learned rule", true), 2, 1);
  auto* box = w::ledger_combo(panel.get(), {"Bank Charges", "HDFC Bank OD", "Rent Payable"});
  box->setCurrentIndex(1);
  grid->addWidget(box, 2, 2, 1, 2);
  // The digits are grouped the Indian way, in twos above the last three, which makes a wide amount
  // for the money font.
  auto* amount = new QLabel(QString::fromUtf8("\u20b9 12,34,56,789.05"));
  amount->setFont(app::theme::money_font(11));
  grid->addWidget(amount, 3, 0, 1, 4);
  return panel;
}

const gallery::Register shot({.name = "widgets-buttons", .build = buttons_panel});

}  // namespace

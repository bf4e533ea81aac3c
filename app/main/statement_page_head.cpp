/*
 * Builds the part of the statement view above the register and connects its controls to the
 * window's actions. build_statement_head() stacks the title row, the steps row and four detail
 * lines in one column, then puts the banner and the summary strip below. The helpers store their
 * widgets in MainWindow's members, through which other code can fill and show them. Two small
 * widget classes shorten long text as they paint, so it gives way instead of widening the page.
 * The click handlers look up what they need when they run, and their connections end with the
 * window.
 */
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "app/line_actions/line_actions.h"
#include "app/main/main_window.h"
#include "app/main/statement_page_parts.h"
#include "app/opening/opening.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/buttons.h"
#include "app/widgets/cards.h"
#include "app/widgets/recon_block.h"
#include "app/widgets/steps_bar.h"

// The top of the statement view: title row with the head commands, the steps
// bar with the balance pill, the detail lines, the banner and the summary strip.
namespace app::main {

namespace {

// The statement's title: a long file name ends in "…" at the label's edge
// (the full path is its tooltip) and never widens the page.
class TitleLabel : public QLabel {
 protected:
  // The cut is worked out from the current width on each paint. text() keeps the whole title, so a
  // wider label shows more of it again.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    // Drawn through the style with the label's own palette and enabled state; visualAlignment()
    // swaps left and right for right-to-left layouts.
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
  }
};

// The balance pill: when the steps row runs short of room its message gives
// way, ending in "…", while the "Details" it ends with stays whole.
class BalancePill : public QPushButton {
 public:
  // The smallest width holds "…", the separator and what follows it. A text without the separator
  // has no part to give up, so its full size is the minimum.
  QSize minimumSizeHint() const override {
    const qsizetype cut = text().lastIndexOf(TAIL);
    return cut < 0 ? sizeHint() : hint_for(QString(QChar(0x2026)) + text().mid(cut));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the painted copy is shortened; text() stays whole, and the size hints and the next
    // paint measure from it.
    option.text = fitted();
    painter.drawControl(QStyle::CE_PushButton, option);
  }

 private:
  // Must match the separator in the pill's text exactly, spaces included: three before the dot,
  // two after. Otherwise the pill no longer shrinks. The last match counts, so the same separator
  // may also stand inside the message.
  static constexpr QStringView TAIL = u"   \u00B7  ";

  // Measures a text as this button would show it, with the style's padding and frame added, so a
  // shortened text can be sized without setting it.
  QSize hint_for(const QString& shown) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shown;
    const QSize text_size = fontMetrics().size(Qt::TextShowMnemonic, shown);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, text_size, this);
  }

  QString fitted() const {
    const QString full = text();
    const qsizetype cut = full.lastIndexOf(TAIL);
    // The shortfall comes off the message alone. With a hint of 300, a width of 240 and a message
    // 200 wide, 60 are missing and the message is cut to 140. If more is missing than the message
    // is wide, room stops at 0.
    const int missing = sizeHint().width() - width();
    if (cut < 0 || missing <= 0) return full;
    const QString head = full.left(cut);
    const int room = fontMetrics().horizontalAdvance(head) - missing;
    return fontMetrics().elidedText(head, Qt::ElideRight, std::max(0, room)) + full.mid(cut);
  }
};

// A line of details: rich text that is cut at the page's edge rather than
// widening the window.
QLabel* detail_line() {
  auto* label = new QLabel;
  label->setObjectName(QStringLiteral("Meta"));
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(false);
  // Ignored drops the text's width from the layout's reckoning, which lets a long line be cut
  // instead of pushing the window wider.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->hide();
  return label;
}

// "missing" selects the missing lines; any other target opens the issue list.
void follow_statement_link(MainWindow& w, const QString& target) {
  if (target == u"missing")
    w.line_table().set_progress_filter(QStringLiteral("missing"));
  else
    w.show_issues();
}

// The menu is a child of its button and is deleted with it; the actions belong to the menu.
QMenu* more_menu(MainWindow& w, QPushButton* owner) {
  auto* menu = new QMenu(owner);
  const auto add = [&](const QString& text, std::function<void()> run) {
    QObject::connect(menu->addAction(text), &QAction::triggered, &w, std::move(run));
  };
  add(QStringLiteral("Show deleted lines / restore"), [&w] { w.line_actions().toggle_deleted_view(); });
  add(QString::fromUtf8("Excel / CSV columns…"), [&w] { w.opening().sheet_columns(); });
  menu->addSeparator();
  add(QString::fromUtf8("Edit the current bank line…  (F2 · Shift+double-click)"),
      [&w] { w.register_commands()._open_current(); });
  add(QString::fromUtf8("Add a missing line above the current line…"),
      [&w] { w.register_commands()._add_above_current(); });
  add(QStringLiteral("Remove the current added line"), [&w] { w.register_commands()._remove_current_added(); });
  menu->addSeparator();
  add(QString::fromUtf8("Error report as Excel file…"), [&w] { w.posting().error_report(); });
  // The folder is read from the configuration at the click, so a later change counts without
  // rebuilding the menu. A missing or non-string value passes an empty path on.
  add(QStringLiteral("Open reports folder"), [&w] {
    const auto it = w.cfg.find("output_dir");
    const QString folder =
        it != w.cfg.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    w.open_path(folder);
  });
  return menu;
}

QLayout* title_row(MainWindow& w) {
  w._head_actions = new QHBoxLayout;
  w._head_actions->setSpacing(8);
  w.h1 = new TitleLabel;
  w.h1->setObjectName(QStringLiteral("H1"));
  w.h1->setTextFormat(Qt::PlainText);  // a file name is shown as named
  // With its width ignored and the row's only stretch, the title takes what the buttons leave over
  // and is the first to shrink.
  w.h1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  w._head_actions->addWidget(w.h1, 1);

  w.b_open = widgets::button(QString::fromUtf8("Open another…"));
  QObject::connect(w.b_open, &QPushButton::clicked, &w, [&w] { w.opening().open_pdf(); });
  w.b_notes = widgets::button(QStringLiteral("Notes"));
  QObject::connect(w.b_notes, &QPushButton::clicked, &w, [&w] { w.show_notes(); });
  w.b_more = widgets::button(QStringLiteral("More"));
  w.b_more->setMenu(more_menu(w, w.b_more));
  w.b_more->setProperty("menu", true);  // room for the chevron beside the word
  w.b_post = widgets::button(QStringLiteral("Post to Tally"), {.primary = true});
  w.b_post->setToolTip(QStringLiteral("Post the ready lines to Tally (P posts only the selected lines)"));
  QObject::connect(w.b_post, &QPushButton::clicked, &w, [&w] { w.posting().do_post(); });
  for (QPushButton* b : {w.b_open, w.b_notes, w.b_more, w.b_post}) w._head_actions->addWidget(b);

  w.b_batch = widgets::button(QStringLiteral("Batch"));
  w.b_batch->setToolTip(QStringLiteral("Statements opened together - pick one or go to the next"));
  w.b_batch->hide();
  // Index 1 is right after the title, before "Open another…". This relies on the title having been
  // added first.
  w._head_actions->insertWidget(1, w.b_batch);
  return w._head_actions;
}

QLayout* steps_row(MainWindow& w) {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  w.steps = new widgets::StepBar;
  QObject::connect(w.steps, &widgets::StepBar::clicked, &w, [&w](int step) { w._step_clicked(step); });
  row->addWidget(w.steps);
  // The stretch takes the spare width, keeping the steps at the left and the pill at the right.
  row->addStretch(1);
  w.status_pill = new BalancePill;
  w.status_pill->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // may give way down to "… · Details"
  w.status_pill->setObjectName(QStringLiteral("StatusPill"));
  w.status_pill->setCursor(Qt::PointingHandCursor);
  w.status_pill->setToolTip(QString::fromUtf8("Details: opening + in − out = closing, reading quality, progress"));
  QObject::connect(w.status_pill, &QPushButton::clicked, &w, [&w] { w.show_details(); });
  row->addWidget(w.status_pill);
  return row;
}

QFrame* banner(MainWindow& w) {
  w.banner = new QFrame;
  w.banner->setObjectName(QStringLiteral("Banner"));
  auto* h = new QHBoxLayout(w.banner);
  h->setContentsMargins(16, 10, 12, 10);
  w.banner_text = new QLabel;
  w.banner_text->setWordWrap(true);
  w.banner_text->setTextFormat(Qt::PlainText);
  h->addWidget(w.banner_text, 1);
  w.banner_btn = widgets::button(QString());
  // The action is looked up at the click, so a new message can replace banner_action without
  // connecting again. While none is set, a click does nothing.
  QObject::connect(w.banner_btn, &QPushButton::clicked, &w, [&w] {
    if (w.banner_action) w.banner_action();
  });
  h->addWidget(w.banner_btn);
  w.banner_action = nullptr;
  w.banner->hide();
  return w.banner;
}

QFrame* summary_strip(MainWindow& w) {
  w.summary_box = new QFrame;
  w.summary_box->setObjectName(QStringLiteral("Summary"));
  auto* h = new QHBoxLayout(w.summary_box);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  w.c_total = new widgets::Fig(QStringLiteral("Lines read"));
  w.c_matched = new widgets::Fig(QStringLiteral("Found in Tally"));
  w.c_ready = new widgets::Fig(QStringLiteral("Ready to post"));
  w.c_needs = new widgets::Fig(QStringLiteral("Need your attention"));
  bool first = true;
  for (widgets::Fig* fig : {w.c_total, w.c_matched, w.c_ready, w.c_needs}) {
    // A rule goes before each figure but the first, so four figures get three rules and none
    // stands at the outer edge.
    if (!first) {
      auto* rule = new QFrame;
      rule->setObjectName(QStringLiteral("VRule"));
      h->addWidget(rule, 0);
    }
    first = false;
    h->addWidget(fig, 1);
  }
  w.c_kvs = new widgets::ReconBlock;
  // The block takes no stretch: it keeps at least 330 while the figures share the remaining width.
  w.c_kvs->setMinimumWidth(330);
  h->addWidget(w.c_kvs, 0);
  w.c_diff = new widgets::Fig(QStringLiteral("Difference"));
  w.c_diff->setCursor(Qt::PointingHandCursor);
  w.c_diff->setToolTip(QStringLiteral("Bank reconciliation - shown in full on larger windows"));
  w.c_diff->hide();
  h->addWidget(w.c_diff, 1);
  w.summary_box->hide();  // the focus view decides, right after the page is built
  return w.summary_box;
}

}  // namespace

// Call it once per window: another call would build a second set of widgets and point the members
// at it. The column must belong to a widget, or be given to one, for these widgets to get a
// parent.
void build_statement_head(MainWindow& w, QVBoxLayout* column) {
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* col = new QVBoxLayout;
  col->setSpacing(3);
  col->addLayout(title_row(w));
  col->addLayout(steps_row(w));
  w.meta = detail_line();
  w.qline = detail_line();
  w.bline = detail_line();
  w.pline = detail_line();
  for (QLabel* line : {w.meta, w.qline, w.bline, w.pline}) col->addWidget(line);
  // The links differ in meaning: qline and bline send a target that follow_statement_link() sorts
  // out, while a pline link is itself the progress key to filter by.
  QObject::connect(w.qline, &QLabel::linkActivated, &w, [&w](const QString& t) { follow_statement_link(w, t); });
  QObject::connect(w.bline, &QLabel::linkActivated, &w, [&w](const QString& t) { follow_statement_link(w, t); });
  QObject::connect(w.pline, &QLabel::linkActivated, &w, [&w](const QString& key) { w.line_table().set_progress_filter(key); });
  head->addLayout(col, 1);
  column->addLayout(head);
  column->addWidget(banner(w));
  column->addWidget(summary_strip(w));
}

}  // namespace app::main

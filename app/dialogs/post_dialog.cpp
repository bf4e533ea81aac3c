/*
 * Shows what a posting will do and lets the user confirm it. The constructor sorts the session's
 * wanted lines into ready vouchers, matched lines and suspense lines, and builds the summary, the
 * group boxes and the button text from those three lists. Ticking the suspense box updates the
 * voucher card, the button and the list of new ledgers together. The session's lines are left
 * unchanged until apply_choices() writes the chosen groups back and leaves out the suspense lines
 * that are not to go.
 */
#include "app/dialogs/post_dialog.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <map>

#include "app/dialogs/shell.h"
#include "app/line_actions/line_rules.h"
#include "app/rows/counted.h"
#include "app/rows/money.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/screen_fit.h"
#include "zel/config/config.h"

namespace app::dialogs {

namespace {

using line_actions::line_rules::voucher_type;
using zel::models::Match;

// More new ledgers than this are shown in a scroll area so the dialog fits the screen.
constexpr qsizetype LEDGERS_UNSCROLLED = 5;
constexpr int LEDGERS_MAX_HEIGHT = 220;
// Limits the bill names as well as the ledger names in the summary.
constexpr int LEDGERS_LISTED = 4;

// Starts from zero, so an empty list gives zero. Each row must have its txn set.
zel::Decimal sum(const std::vector<const Match*>& rows) {
  zel::Decimal total{};
  for (const Match* m : rows) total = total + m->txn->amount();
  return total;
}

// The fallback text covers a missing or malformed "tally" section, a missing company and an empty
// name alike, so the heading never ends in a bare dash.
QString company_of(const zel::pipeline::Session& s) {
  const auto tally = s.cfg.find("tally");
  if (tally != s.cfg.end() && tally->is_object()) {
    const auto company = tally->find("company");
    if (company != tally->end()) {
      const QString name = zel::config::text_of(*company);
      if (!name.isEmpty()) return name;
    }
  }
  return QStringLiteral("active company");
}

// "Rent (4), Acme Traders (2) and 3 more": the most used ledgers first, ties in first-use order.
QString ledger_list(const std::vector<const Match*>& ready) {
  // A vector instead of a map, because it keeps the ledgers in the order they first appear; the
  // sort below relies on that for ties.
  std::vector<std::pair<QString, int>> counts;
  for (const Match* m : ready) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == m->ledger; });
    if (it == counts.end())
      counts.emplace_back(m->ledger, 1);
    else
      ++it->second;
  }
  // Has to be a stable sort: with plain std::sort, ledgers of equal count could change places.
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  QStringList shown;
  // Names are escaped because the summary label shows rich text; a ledger called "A <old>" would
  // otherwise lose part of its name.
  for (size_t i = 0; i < counts.size() && i < LEDGERS_LISTED; ++i)
    shown.append(counts[i].first.toHtmlEscaped() + QStringLiteral(" (") + QString::number(counts[i].second) +
                 QStringLiteral(")"));
  QString text = shown.join(QStringLiteral(", "));
  // With six ledgers, four are named and the text ends in " and 2 more".
  if (counts.size() > LEDGERS_LISTED)
    text += QStringLiteral(" and ") + QString::number(counts.size() - LEDGERS_LISTED) + QStringLiteral(" more");
  return text;
}

// "<br>Against bills: 2 receipt(s) - INV-2, INV-7": the bill choices the
// receipts carry into Tally, so they are seen before they are posted.
QString bills_line(const std::vector<const Match*>& receipts) {
  // Counts receipts, while `names` collects distinct bills, so the two numbers can differ: two
  // receipts both set against INV-2 give "2 receipt(s) - INV-2".
  int with_bills = 0;
  QStringList names;
  for (const Match* m : receipts) {
    // A receipt without an allocation, or with an empty one, has no bill to show and is not
    // counted.
    if (!m->alloc || m->alloc->items.empty()) continue;
    ++with_bills;
    for (const auto& item : m->alloc->items)
      if (!names.contains(item.name)) names.append(item.name);
  }
  if (with_bills == 0) return {};
  QStringList shown;
  for (qsizetype i = 0; i < names.size() && i < static_cast<qsizetype>(LEDGERS_LISTED); ++i)
    shown.append(names[i].toHtmlEscaped());
  QString text = QStringLiteral("<br>Against bills: ") + QString::number(with_bills) + QStringLiteral(" receipt(s) - ") +
                 shown.join(QStringLiteral(", "));
  if (names.size() > static_cast<qsizetype>(LEDGERS_LISTED))
    text += QStringLiteral(" and ") + QString::number(names.size() - static_cast<qsizetype>(LEDGERS_LISTED)) +
            QStringLiteral(" more");
  return text;
}

// "3 payments ₹1,200.00"; empty for none.
QString count_and_sum(const std::vector<const Match*>& rows, QStringView one) {
  // The empty text lets the caller drop this kind of voucher from the summary.
  if (rows.empty()) return {};
  return rows::counted(static_cast<long long>(rows.size()), one) + QStringLiteral(" ₹") + rows::money(sum(rows));
}

// The post button names what it will do: with no voucher to post, a click
// only sets the bank dates of the matched lines.
QString post_button_text(qsizetype vouchers, qsizetype dates) {
  // 0 vouchers and 4 dates give "Set 4 bank dates"; 2 vouchers and 4 dates give "Post 2 vouchers",
  // with the dates shown only on their card. With neither, the text stays the "Post" one.
  if (vouchers == 0 && dates > 0)
    return QStringLiteral("Set ") + rows::counted(dates, u"bank date");
  return QStringLiteral("Post ") + rows::counted(vouchers, u"voucher");
}

}  // namespace

PostDialog::PostDialog(zel::pipeline::Session& session_, const rows::Rows& rows_model, QWidget* parent)
    : QDialog(parent), session(session_) {
  setMinimumWidth(520);

  std::vector<const Match*> ready;
  std::vector<const Match*> matched;
  const QSet<QString>& suspense = rows_model.suspense;
  if (session.recon) {
    for (Match* m : session.recon->by_status(QStringLiteral("NEW_VOUCHER"))) {
      // A line whose post flag is off, or which the session does not want, appears nowhere in the
      // dialog, not even among the suspense lines.
      if (!m->post || !session.wanted(*m)) continue;
      // No ledger at all and a ledger from the suspense set are treated the same: both wait for
      // the user's tick.
      if (m->ledger.isEmpty() || suspense.contains(m->ledger))
        suspense_lines.push_back(m);
      else
        ready.push_back(m);
    }
    // Matched lines need no post flag, since they only get a bank date and no new voucher.
    for (const Match* m : session.recon->by_status(QStringLiteral("MATCHED")))
      if (session.wanted(*m)) matched.push_back(m);
  }

  // With no voucher ready the dialog only sets the matched lines' bank
  // dates: it is named so, and lines without a ledger are not offered.
  dates_only = ready.empty() && !matched.empty();
  const QString title = dates_only ? QStringLiteral("Set bank dates") : QStringLiteral("Post to Tally");
  setWindowTitle(title);

  // On a small screen the summary scrolls; Cancel and Post stay in reach.
  const auto [outer, body, v] = widgets::scrolling_frame(this, QMargins(24, 20, 24, 8));

  auto* head = new QLabel(title + QStringLiteral(" – ") + company_of(session), this);
  head->setObjectName(QStringLiteral("H2"));
  head->setTextFormat(Qt::PlainText);
  v->addWidget(head);
  // The vouchers go into this ledger: a wrong one is the costliest mistake here.
  auto* bank = new QLabel(QStringLiteral("Bank ledger: ") + (session.bank_ledger().isEmpty() ? QStringLiteral("(none chosen)")
                                                                                             : session.bank_ledger()),
                          this);
  bank->setTextFormat(Qt::PlainText);
  bank->setObjectName(QStringLiteral("Meta"));
  v->addWidget(bank);
  auto* intro = new QLabel((session.only ? QStringLiteral("Only the selected lines will be posted. ") : QString()) +
                               QStringLiteral("Nothing has been written yet. Please check and confirm."),
                           this);
  intro->setObjectName(QStringLiteral("Muted"));
  intro->setWordWrap(true);
  v->addWidget(intro);

  auto* stats = new QGridLayout;
  stats->setSpacing(10);
  // Kept in a variable because its labels are rewritten when the suspense box is toggled.
  QFrame* vouchers_card = _stat(QStringLiteral("New vouchers"), QString::number(ready.size()),
                                ready.empty() ? QStringLiteral("–") : QStringLiteral("₹") + rows::money(sum(ready)));
  stats->addWidget(vouchers_card, 0, 0);
  stats->addWidget(_stat(QStringLiteral("Bank dates to set"), QString::number(matched.size()),
                         QStringLiteral("matched vouchers")),
                   0, 1);
  v->addLayout(stats);

  if (!ready.empty()) {
    // Each voucher is called by its kind: a cash deposit posted as a Contra
    // is no receipt.
    const QString contra_type = voucher_type(session.cfg, "contra", QStringLiteral("Contra"));
    const QString journal_type = voucher_type(session.cfg, "journal", QStringLiteral("Journal"));
    std::vector<const Match*> payments;
    std::vector<const Match*> receipts;
    std::vector<const Match*> contras;
    std::vector<const Match*> journals;
    // The voucher type is tested before the direction, so a contra or journal is never counted as
    // a payment or receipt. Of the rest, direction "out" means a payment and anything else a
    // receipt.
    for (const Match* m : ready) {
      if (m->vch_type == contra_type)
        contras.push_back(m);
      else if (m->vch_type == journal_type)
        journals.push_back(m);
      else
        (m->txn->direction() == QStringLiteral("out") ? payments : receipts).push_back(m);
    }
    QStringList parts;
    for (const QString& part :
         {count_and_sum(payments, u"payment"), count_and_sum(receipts, u"receipt"),
          count_and_sum(contras, u"contra voucher"), count_and_sum(journals, u"journal")})
      if (!part.isEmpty()) parts << part;
    // Only the receipts go to bills_line(), so bills on other vouchers are not listed. The "<br>"
    // parts need the rich text format set below.
    auto* summary = new QLabel(parts.join(QStringLiteral(" · ")) + QStringLiteral("<br>Ledgers: ") + ledger_list(ready) +
                                   bills_line(receipts),
                               this);
    summary->setObjectName(QStringLiteral("Muted"));
    summary->setTextFormat(Qt::RichText);
    summary->setWordWrap(true);
    v->addWidget(summary);
  }

  const zel::tally::NameMap new_ledgers = session.new_ledgers();
  // A ledger only the suspense lines use is made only when they are posted too.
  QSet<QString> used_by_ready;
  for (const Match* m : ready) used_by_ready.insert(m->ledger);
  std::vector<int> suspense_rows;
  QLabel* ledgers_head = nullptr;
  QWidget* ledgers_box = nullptr;
  if (!new_ledgers.empty()) {
    ledgers_head = new QLabel(QStringLiteral("New ledgers to create – check the group:"), this);
    v->addWidget(ledgers_head);
    // Without groups in the session this list stays empty, and group_combo() has only the ledger's
    // own group to work with.
    QStringList group_names;
    if (session.groups)
      for (const auto& [name, parent_group] : *session.groups) group_names.append(name);
    // Made without a parent because its owner depends on the number of ledgers: either the scroll
    // area or the dialog takes it below.
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("DlgStat"));
    auto* form = new QFormLayout(frame);
    form->setContentsMargins(12, 10, 12, 10);
    for (const auto& [ledger, group] : new_ledgers) {
      auto* name = new QLabel(ledger, frame);
      name->setTextFormat(Qt::PlainText);
      QComboBox* box = group_combo(group_names, group);
      form->addRow(name, box);
      // apply_choices() reads the boxes back through these pairs, so each box stays tied to its
      // ledger name.
      group_boxes.emplace_back(ledger, box);
      // The row just added is the last one, hence rowCount() - 1: the third ledger sits in row 2.
      // Its number is kept so that the row can be hidden while the suspense lines stay out.
      if (!used_by_ready.contains(ledger)) suspense_rows.push_back(form->rowCount() - 1);
    }
    if (new_ledgers.size() > LEDGERS_UNSCROLLED) {
      auto* scroll = new QScrollArea(this);
      scroll->setWidgetResizable(true);
      scroll->setMaximumHeight(LEDGERS_MAX_HEIGHT);
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setWidget(frame);
      v->addWidget(scroll);
      // ledgers_box is the outermost widget, so that hiding it hides the scroll area too and not
      // just its contents.
      ledgers_box = scroll;
    } else {
      frame->setParent(this);
      v->addWidget(frame);
      ledgers_box = frame;
    }
  }

  const QString n_suspense = QString::number(suspense_lines.size());
  // Created in every case, because the toggle connection and apply_choices() use it. Where it has
  // nothing to offer it is hidden and so stays unticked.
  include_suspense = new QCheckBox(
      QStringLiteral("Also post the ") + n_suspense + QStringLiteral(" line(s) still on Suspense A/c"), this);
  if (dates_only && !suspense_lines.empty()) {
    auto* later = new QLabel(n_suspense + QStringLiteral(" line(s) without a ledger yet (Suspense A/c) are not posted: "
                                                         "give them their ledgers, then post them."),
                             this);
    later->setObjectName(QStringLiteral("Muted"));
    later->setWordWrap(true);
    v->addWidget(later);
    include_suspense->hide();
  } else if (!suspense_lines.empty()) {
    auto* warn = new QLabel(n_suspense + QStringLiteral(" line(s) have no ledger yet (Suspense A/c). They are "
                                                        "skipped unless you tick the box below."),
                            this);
    warn->setWordWrap(true);
    warn->setStyleSheet(QStringLiteral("background:") + theme::AMBER_SOFT + QStringLiteral(";color:") +
                        theme::AMBER_TEXT + QStringLiteral(";border-radius:8px;padding:10px 12px;"));
    v->addWidget(warn);
    v->addWidget(include_suspense);
  } else {
    include_suspense->hide();
  }

  v->addSpacing(4);
  backup = new QCheckBox(QStringLiteral("I have taken a backup of the company"), this);
  v->addWidget(backup);

  auto* row = new QHBoxLayout;
  // This row goes into the outer layout, beyond the margins of the scrolling part, so it brings
  // its own.
  row->setContentsMargins(24, 14, 24, 20);
  row->addStretch(1);
  auto* cancel = widgets::button(QStringLiteral("Cancel"), {}, this);
  const auto n_ready = static_cast<qsizetype>(ready.size());
  const auto n_dates = static_cast<qsizetype>(matched.size());
  ok = widgets::button(post_button_text(n_ready, n_dates), {.primary = true}, this);
  // The button starts disabled and follows the backup tick alone: ticking enables it, unticking
  // disables it again.
  ok->setEnabled(false);
  no_auto_default({cancel, ok});
  row->addWidget(cancel);
  row->addWidget(ok);
  outer->addLayout(row);

  connect(backup, &QCheckBox::toggled, ok, &QPushButton::setEnabled);
  const auto n_suspense_lines = static_cast<qsizetype>(suspense_lines.size());
  // Shows or hides the rows that only the suspense lines need. Everything is captured by value,
  // since the lambda outlives the constructor inside the toggle connection.
  const auto show_ledgers = [ledgers_head, ledgers_box, suspense_rows, n = static_cast<int>(new_ledgers.size())](bool on) {
    if (!ledgers_box) return;
    // The form sits on the frame, which is either ledgers_box itself or the widget inside the
    // scroll area.
    auto* form = qobject_cast<QFormLayout*>(
        (qobject_cast<QScrollArea*>(ledgers_box) ? qobject_cast<QScrollArea*>(ledgers_box)->widget() : ledgers_box)
            ->layout());
    for (int row : suspense_rows) form->setRowVisible(row, on);
    // Heading and box disappear when no row is left. With 3 new ledgers, 1 of them for suspense
    // only, 1 < 3 keeps them visible; with 2 of 2, they show only while the box is ticked.
    const bool any = on || static_cast<int>(suspense_rows.size()) < n;
    ledgers_head->setVisible(any);
    ledgers_box->setVisible(any);
  };
  // Brings the rows in line with the unticked box, as no toggled signal is sent for its initial
  // state.
  show_ledgers(false);
  // The card counts the vouchers the button posts: the suspense lines too while they go.
  const QList<QLabel*> card_labels = vouchers_card->findChildren<QLabel*>();
  // Both lists are built once and copied into the handler, which only picks one of them. They hold
  // plain pointers, so the matches must stay alive as long as the dialog.
  std::vector<const Match*> with_suspense = ready;
  with_suspense.insert(with_suspense.end(), suspense_lines.begin(), suspense_lines.end());
  connect(include_suspense, &QCheckBox::toggled, this,
          [this, n_ready, n_dates, n_suspense_lines, show_ledgers, card_labels, ready, with_suspense](bool on) {
    // With 5 ready lines and 2 on suspense, ticking changes "Post 5 vouchers" to "Post 7
    // vouchers", and unticking changes it back.
    ok->setText(post_button_text(n_ready + (on ? n_suspense_lines : 0), n_dates));
    const std::vector<const Match*>& going = on ? with_suspense : ready;
    // The labels come in the order _stat() creates them: caption, value, sub text. The size check
    // keeps the indexes valid if the card is ever built differently.
    if (card_labels.size() == 3) {
      card_labels[1]->setText(QString::number(going.size()));
      card_labels[2]->setText(going.empty() ? QStringLiteral("–") : QStringLiteral("₹") + rows::money(sum(going)));
    }
    show_ledgers(on);
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// The order and number of the three labels matter: the constructor finds the value and the sub
// text of the voucher card by position.
QFrame* PostDialog::_stat(const QString& label, const QString& value, const QString& sub) {
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("DlgStat"));
  auto* v = new QVBoxLayout(frame);
  v->setContentsMargins(12, 10, 12, 10);
  v->setSpacing(0);
  auto* caption = new QLabel(label, frame);
  caption->setObjectName(QStringLiteral("CardLabel"));
  v->addWidget(caption);
  auto* number = new QLabel(value, frame);
  number->setStyleSheet(QStringLiteral("font-size:20px;font-weight:700;"));
  v->addWidget(number);
  auto* below = new QLabel(sub, frame);
  below->setObjectName(QStringLiteral("CardSub"));
  v->addWidget(below);
  return frame;
}

// The post button only accepts the dialog, so the opener has to call this after acceptance and
// before posting; after a cancel it must not be called.
void PostDialog::apply_choices() {
  if (session.recon) {
    // The group is set on every new-voucher line with that ledger, including lines left out of
    // this posting, so one ledger does not end up with two different groups. Boxes in hidden rows
    // are read as well.
    for (const auto& [ledger, box] : group_boxes) {
      const QString group = box->currentText().trimmed();
      for (Match* m : session.recon->by_status(QStringLiteral("NEW_VOUCHER")))
        if (m->ledger == ledger) m->group = group;
    }
  }
  // dates_only has to be tested first: the suspense box is hidden and unticked then, so the other
  // branch would clear the post flag of lines the user was never asked about. With the box ticked
  // neither branch runs, and the lines keep their post flag.
  if (dates_only) {
    // Never offered, they are only left out of this posting, still to be mapped.
    for (Match* m : suspense_lines) session.excluded.insert(m->txn->idx);
  } else if (!include_suspense->isChecked()) {
    for (Match* m : suspense_lines) m->post = false;
  }
}

}  // namespace app::dialogs

/*
 * Turns a finished PostResult into a summary window, all inside the constructor: a title with a
 * short line of actions, a row of count cards, a warning, a read-only list of details, a line on
 * what is left and one closing button. The result is only read while the window is built, so it
 * need not outlive the call. Whether any work is left decides both the last line and the button's
 * caption.
 */
#include "app/dialogs/post_result_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/dialogs/shell.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"

namespace app::dialogs {

namespace {

// Entries of a detail list past this many are left out, so a huge run stays readable.
constexpr qsizetype DETAIL_CAP = 200;

// The frame is made without a parent and gets one once the grid holding it is added to the
// dialog's body. The colour is set on the number itself because it differs from card to card,
// while the object names leave the shared look to the application's style.
QFrame* card(const QString& label, qsizetype value, const QString& colour) {
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("Card"));
  auto* v = new QVBoxLayout(frame);
  v->setContentsMargins(14, 10, 14, 10);
  auto* number = new QLabel(QString::number(value), frame);
  number->setObjectName(QStringLiteral("CardValue"));
  number->setStyleSheet(QStringLiteral("color:") + colour + QStringLiteral(";"));
  v->addWidget(number);
  auto* caption = new QLabel(label, frame);
  caption->setObjectName(QStringLiteral("CardLabel"));
  v->addWidget(caption);
  return frame;
}

// A key the map lacks counts as 0, which the callers treat as nothing to report.
int count_of(const std::map<QString, int>& left, const char* key) {
  const auto it = left.find(QString::fromLatin1(key));
  return it == left.end() ? 0 : it->second;
}

}  // namespace

PostResultDialog::PostResultDialog(const PostResult& r, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Posting finished"));
  setMinimumWidth(620);
  // Held lines do not count as a problem here: a run with nothing else to report keeps the plain
  // title.
  const bool clean = r.failed.isEmpty() && r.unconfirmed.isEmpty() && r.problems.isEmpty();

  QStringList done;
  for (size_t i = 0; i < r.actions.size() && i < 3; ++i)
    done.append(r.actions[i].first + QStringLiteral(": ") + r.actions[i].second);
  const QString title = clean ? QStringLiteral("Posted to Tally") : QStringLiteral("Posted – with problems");
  const auto [body, foot] = _modal_shell(this, title, done.join(QStringLiteral(" · ")));

  auto* cards = new QGridLayout;
  cards->setSpacing(10);
  int at = 0;
  cards->addWidget(card(QStringLiteral("Posted"), r.posted, theme::CREDIT), 0, at++);
  cards->addWidget(card(QStringLiteral("Held back (already in Tally)"), r.held.size(), theme::AMBER), 0, at++);
  // This card appears only when it has something to count, and `at` closes the gap: Failed takes
  // column 2 without it and column 3 with it.
  if (!r.unconfirmed.isEmpty())
    cards->addWidget(card(QStringLiteral("Not confirmed"), r.unconfirmed.size(), theme::AMBER), 0, at++);
  cards->addWidget(card(QStringLiteral("Failed"), r.failed.size(), r.failed.isEmpty() ? theme::MUTED : theme::DEBIT),
                   0, at++);
  body->addLayout(cards);

  if (!r.unconfirmed.isEmpty() && !r.unconfirmed_cause.isEmpty()) {
    auto* warn = new QLabel(r.unconfirmed_cause, this);
    warn->setWordWrap(true);
    warn->setTextFormat(Qt::PlainText);
    warn->setStyleSheet(QStringLiteral("background:") + theme::AMBER_SOFT + QStringLiteral(";color:") +
                        theme::AMBER_TEXT + QStringLiteral(";border-radius:8px;padding:10px 12px;"));
    body->addWidget(warn);
  }

  // The pointers lead into `r`, so no list is copied. The order here is the order on screen.
  const std::pair<QString, const QStringList*> sections[] = {
      {QStringLiteral("Held back - not posted again:"), &r.held},
      {QStringLiteral("Not confirmed - will be checked with Tally:"), &r.unconfirmed},
      {QStringLiteral("Failed - still in the list, fix and post again:"), &r.failed},
      {QStringLiteral("What happened:"), &r.problems},
  };
  QStringList lines;
  for (const auto& [heading, entries] : sections) {
    if (entries->isEmpty()) continue;
    // A blank line separates sections, so none goes before the first.
    if (!lines.isEmpty()) lines.append(QString());
    lines.append(heading);
    // The cap cuts only this list. With 250 failed lines the card still says 250 while 200 are
    // written out here.
    for (const QString& entry : entries->mid(0, DETAIL_CAP)) lines.append(QStringLiteral("  ") + entry);
  }
  if (!lines.isEmpty()) {
    auto* details = new QPlainTextEdit(lines.join(QLatin1Char('\n')), this);
    details->setReadOnly(true);
    details->setMinimumHeight(140);
    body->addWidget(details, 1);
  }

  QStringList parts;
  // A count of 0 adds no part, so an empty `parts` means nothing is left.
  if (const int n = count_of(r.left, "unmapped")) parts.append(QString::number(n) + QStringLiteral(" still need a ledger"));
  if (const int n = count_of(r.left, "mapped")) parts.append(QString::number(n) + QStringLiteral(" mapped, not posted"));
  if (const int n = count_of(r.left, "missing")) parts.append(QString::number(n) + QStringLiteral(" missing line(s) to add"));
  auto* rest = new QLabel(this);
  rest->setWordWrap(true);
  if (parts.isEmpty()) {
    rest->setText(QStringLiteral("✓ Nothing left - every In & Out line of this statement is in Tally."));
    rest->setObjectName(QStringLiteral("Saved"));
  } else {
    rest->setText(QStringLiteral("Left in this statement: ") + parts.join(QStringLiteral(" · ")));
    rest->setObjectName(QStringLiteral("Muted"));
  }
  body->addWidget(rest);

  foot->addStretch(1);
  // Both captions do the same thing: the dialog closes as accepted and leaves showing the lines to
  // its caller.
  auto* close = widgets::button(parts.isEmpty() ? QStringLiteral("Close") : QStringLiteral("Show remaining lines"),
                                {.primary = true}, this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  foot->addWidget(close);
}

}  // namespace app::dialogs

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

int count_of(const std::map<QString, int>& left, const char* key) {
  const auto it = left.find(QString::fromLatin1(key));
  return it == left.end() ? 0 : it->second;
}

}  // namespace

PostResultDialog::PostResultDialog(qsizetype posted, const QStringList& held, const QStringList& failed,
                                   const std::map<QString, int>& left,
                                   const std::vector<std::pair<QString, QString>>& actions, QWidget* parent,
                                   std::optional<qsizetype> unseen, const QString& company)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Posting finished"));
  setMinimumWidth(620);
  const bool clean = failed.isEmpty();
  const qsizetype n_unseen = unseen.value_or(0);

  QStringList done;
  for (size_t i = 0; i < actions.size() && i < 3; ++i)
    done.append(actions[i].first + QStringLiteral(": ") + actions[i].second);
  const QString title = clean ? QStringLiteral("Posted to Tally") : QStringLiteral("Posted – with problems");
  const auto [body, foot] = _modal_shell(this, title, done.join(QStringLiteral(" · ")));

  auto* cards = new QGridLayout;
  cards->setSpacing(10);
  cards->addWidget(card(QStringLiteral("Posted"), posted, theme::CREDIT), 0, 0);
  cards->addWidget(card(QStringLiteral("Held back (already in Tally)"), held.size(), theme::AMBER), 0, 1);
  cards->addWidget(card(QStringLiteral("Failed"), failed.size(), clean ? theme::MUTED : theme::DEBIT), 0, 2);
  body->addLayout(cards);

  if (n_unseen > 0) {
    const QString where = company.isEmpty() ? QStringLiteral("the company") : company.toHtmlEscaped();
    auto* warn = new QLabel(
        QStringLiteral("<b>Tally confirmed creating ") + QString::number(n_unseen) +
            QStringLiteral(" voucher(s), but Korvane could not see them when it read ") + where +
            QStringLiteral(" back.</b> They are marked Posted so they are never sent twice. Check them in "
                           "Tally's Day Book. If they are not there, right-click → Allow posting again. "
                           "Settings → Diagnose Tally reading shows why the read-back misses them."),
        this);
    warn->setWordWrap(true);
    warn->setTextFormat(Qt::RichText);
    warn->setStyleSheet(QStringLiteral("background:") + theme::AMBER_SOFT + QStringLiteral(";color:") +
                        theme::AMBER_TEXT + QStringLiteral(";border-radius:8px;padding:10px 12px;"));
    body->addWidget(warn);
  }

  if (!held.isEmpty() || !failed.isEmpty()) {
    QStringList lines;
    if (!held.isEmpty()) {
      lines.append(QStringLiteral("Held back - not posted again:"));
      for (const QString& entry : held.mid(0, DETAIL_CAP)) lines.append(QStringLiteral("  ") + entry);
      lines.append(QString());
    }
    if (!failed.isEmpty()) {
      lines.append(QStringLiteral("Failed - still in the list, fix and post again:"));
      for (const QString& entry : failed.mid(0, DETAIL_CAP)) lines.append(QStringLiteral("  ") + entry);
    }
    auto* details = new QPlainTextEdit(lines.join(QLatin1Char('\n')), this);
    details->setReadOnly(true);
    details->setMinimumHeight(140);
    body->addWidget(details, 1);
  }

  QStringList parts;
  if (const int n = count_of(left, "unmapped")) parts.append(QString::number(n) + QStringLiteral(" still need a ledger"));
  if (const int n = count_of(left, "mapped")) parts.append(QString::number(n) + QStringLiteral(" mapped, not posted"));
  if (const int n = count_of(left, "missing")) parts.append(QString::number(n) + QStringLiteral(" missing line(s) to add"));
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
  auto* close = widgets::button(parts.isEmpty() ? QStringLiteral("Close") : QStringLiteral("Show remaining lines"),
                                {.primary = true}, this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  foot->addWidget(close);
}

}  // namespace app::dialogs

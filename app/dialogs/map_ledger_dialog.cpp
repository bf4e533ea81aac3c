/*
 * Asks for a transaction type and a ledger for a group of statement lines, and optionally for a
 * keyword to remember. The type decides which names ledgers_for supplies: _load refills the list
 * and its completer when the type changes or when a load from Tally ends, then has _count and
 * _under refresh the status text and the group hint. values() hands out the answer with the ledger
 * and keyword trimmed.
 */
#include "app/dialogs/map_ledger_dialog.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QStringListModel>

#include "app/dialogs/shell.h"
#include "app/rows/counted.h"
#include "app/rows/money.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/filled_box.h"
#include "app/widgets/vocabulary.h"

namespace app::dialogs {

namespace {

const char* const KIND_KEY = "kind";

// For these two kinds _load drops a name that is not in the list; the other kinds keep it as a
// possible new ledger.
bool is_contra(const QString& kind) { return kind == QStringLiteral("cash") || kind == QStringLiteral("bank"); }

}  // namespace

const std::vector<MapLedgerDialog::Kind> MapLedgerDialog::KINDS = {
    {QStringLiteral("regular"), QStringLiteral("&Regular (Payment / Receipt)"),
     QStringLiteral("Supplier, customer, expense or income ledger")},
    {QStringLiteral("cash"), QStringLiteral("&Cash transaction (Contra)"),
     QStringLiteral("Cash deposited or withdrawn - cash ledgers only")},
    {QStringLiteral("bank"), QStringLiteral("Internal &bank transfer (Contra)"),
     QStringLiteral("Transfer with your own bank / OD account")},
    {QStringLiteral("journal"), QStringLiteral("&Journal"), QStringLiteral("Post as a Journal voucher")},
};

MapLedgerDialog::MapLedgerDialog(const std::vector<const zel::models::Match*>& lines, LedgersFor ledgers_for_,
                                 const QString& kind_, const QString& ledger_, const QString& keyword_,
                                 const std::map<QString, QString>& groups_, bool connected_, QWidget* parent)
    : QDialog(parent), ledgers_for(std::move(ledgers_for_)), groups(groups_) {
  setWindowTitle(QStringLiteral("Map Ledger & Type"));
  setMinimumWidth(500);

  qsizetype n_in = 0;
  zel::Decimal total{};
  for (const zel::models::Match* m : lines) {
    // Lines with a zero credit are counted as money out: five lines, two of them with a credit,
    // read "2 money in · 3 money out".
    if (!m->txn->credit.is_zero()) ++n_in;
    total = total + m->txn->amount();
  }
  const auto n = static_cast<qsizetype>(lines.size());
  const QString sub = QString::number(n) + QStringLiteral(" line(s) · ₹") + rows::money(total) +
                      QStringLiteral(" · ") + QString::number(n_in) + QStringLiteral(" money in · ") +
                      QString::number(n - n_in) + QStringLiteral(" money out");
  const auto [body, foot] = _modal_shell(this, QStringLiteral("Map Ledger & Type"), sub);

  body->addWidget(_section(QStringLiteral("Transaction type")));
  kinds = new QButtonGroup(this);
  kinds->setExclusive(true);
  for (int i = 0; i < static_cast<int>(KINDS.size()); ++i) {
    const Kind& k = KINDS[static_cast<size_t>(i)];
    auto* radio = new QRadioButton(k.label, this);
    radio->setToolTip(k.tooltip);
    radio->setProperty(KIND_KEY, k.key);
    kinds->addButton(radio, i);
    body->addWidget(radio);
    // Checked before idToggled is connected, because _load would use ledger and other widgets that
    // do not exist yet.
    if (k.key == kind_) radio->setChecked(true);
  }
  // An unknown kind_ falls back to the first kind; kind() dereferences the checked button, so
  // there must be one.
  if (!kinds->checkedButton()) kinds->button(0)->setChecked(true);

  body->addSpacing(6);
  body->addWidget(_section(QStringLiteral("Ledger name")));
  ledger = widgets::ledger_combo(this, {});
  ledger->lineEdit()->setPlaceholderText(QStringLiteral("Type to search the Tally ledgers…"));
  body->addWidget(ledger);
  under = new QLabel(this);
  under->setObjectName(QStringLiteral("Muted"));
  under->setTextFormat(Qt::PlainText);
  body->addWidget(under);

  auto* rule_row = new QHBoxLayout;
  remember = new QCheckBox(QStringLiteral("Remember: lines containing"), this);
  keyword = new QLineEdit(keyword_, this);
  keyword->setPlaceholderText(QStringLiteral("keyword (optional)"));
  remember->setChecked(!keyword_.isEmpty());
  // Set by hand, as the box was checked before its signal was connected.
  keyword->setEnabled(!keyword_.isEmpty());
  connect(remember, &QCheckBox::toggled, keyword, &QLineEdit::setEnabled);
  rule_row->addWidget(remember);
  rule_row->addWidget(keyword, 1);
  body->addLayout(rule_row);

  msg = new QLabel(this);
  msg->setObjectName(QStringLiteral("Muted"));
  msg->setWordWrap(true);
  body->addWidget(msg);

  status = new QLabel(this);
  status->setWordWrap(true);  // "… · 3 matches" is never cut
  foot->addWidget(status, 1);
  auto* cancel = widgets::button(QStringLiteral("Cancel"), {}, this);
  ok = widgets::button(QStringLiteral("Map Ledger"), {.primary = true}, this);
  no_auto_default({cancel});
  ok->setDefault(true);
  foot->addWidget(cancel);
  foot->addWidget(ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &MapLedgerDialog::_accept);

  // Has to be set before _load(), whose _count() reads it.
  connected = connected_;

  connect(kinds, &QButtonGroup::idToggled, this, [this](int, bool on) {
    // A change of type fires for the button going off and for the one going on; one reload is
    // enough.
    if (on) _load();
  });
  connect(ledger, &QComboBox::currentTextChanged, this, &MapLedgerDialog::_under);
  // textEdited reports typing and not text set by code, so _load calls _count itself.
  connect(ledger->lineEdit(), &QLineEdit::textEdited, this, [this] { _count(); });

  _n_new = 0;
  _load(ledger_);
  ledger->setFocus();
}

QString MapLedgerDialog::kind() const { return kinds->checkedButton()->property(KIND_KEY).toString(); }

MapLedgerDialog::Values MapLedgerDialog::values() const {
  return {kind(), ledger->currentText().trimmed(), remember->isChecked(), keyword->text().trimmed()};
}

void MapLedgerDialog::_load(const QString& keep) {
  const QStringList names = ledgers_for(kind());
  QString cur = keep.isEmpty() ? ledger->currentText() : keep;
  if (cur == widgets::NEW_LEDGER) cur.clear();
  {
    // Refilling changes the current text several times; only the final one matters.
    const QSignalBlocker quiet(ledger);
    ledger->clear();
    ledger->addItems(names);
  }
  // A completer with a string model of its own would otherwise go on suggesting the names of the
  // former type.
  if (auto* list = qobject_cast<QStringListModel*>(ledger->completer() ? ledger->completer()->model() : nullptr))
    list->setStringList(names);
  // For a contra type a single ledger is taken at once: with just "Cash" on offer, "Rent" becomes
  // "Cash". With two on offer the field is emptied for the user to choose.
  if (is_contra(kind()) && !names.contains(cur)) cur = names.size() == 1 ? names.front() : QString();
  widgets::fill(ledger->lineEdit(), cur);
  _count();
  _under(cur);
}

void MapLedgerDialog::_count() {
  const QStringList names = ledgers_for(kind());
  const QString q = ledger->currentText().trimmed().toLower();
  QString text;
  // Tested first, since an empty list while offline does not mean that Tally has no such ledgers.
  if (!connected)
    text = QStringLiteral("Tally not connected - type the ledger name");
  else if (names.isEmpty())
    text = QStringLiteral("No ledgers of this type in Tally");
  else
    text = rows::counted(names.size(), u"ledger") + QStringLiteral(" loaded from Tally");
  if (_n_new > 0) text += QStringLiteral(" · ") + QString::number(_n_new) + QStringLiteral(" new");
  if (!q.isEmpty() && !names.isEmpty()) {
    // Counts the names that contain the typed text, ignoring case: "ban" matches "Bank Charges".
    const auto hits = std::count_if(names.begin(), names.end(), [&](const QString& s) { return s.toLower().contains(q); });
    text += QStringLiteral(" · ") + rows::counted(hits, u"match", u"matches");
  }
  status->setText(text);
}

// The name is matched exactly, so a different spelling or case reads as a new ledger, as does a
// name whose group is empty.
void MapLedgerDialog::_under(const QString& name_) {
  const QString name = name_.trimmed();
  const auto it = groups.find(name);
  const QString group = it == groups.end() ? QString() : it->second;
  if (!group.isEmpty())
    under->setText(QStringLiteral("Under: ") + group);
  else if (!name.isEmpty())
    under->setText(QStringLiteral("New ledger - you will choose its group"));
  else
    under->clear();
}

void MapLedgerDialog::loading(bool on, int added) {
  if (on) {
    status->setText(QStringLiteral("Loading ledgers from Tally…"));
    status->setStyleSheet(QStringLiteral("color:") + theme::AMBER + QStringLiteral(";"));
    return;
  }
  status->setStyleSheet(QString());
  // Set before _load(), as its _count() puts the number into the status text, for example " · 2
  // new".
  _n_new = added;
  _load(ledger->currentText());
}

void MapLedgerDialog::_accept() {
  // Just a blank is refused; a name missing from the list passes, in keeping with the "New ledger"
  // hint from _under.
  if (ledger->currentText().trimmed().isEmpty()) {
    msg->setText(QStringLiteral("Choose or type a ledger."));
    return;
  }
  accept();
}

}  // namespace app::dialogs

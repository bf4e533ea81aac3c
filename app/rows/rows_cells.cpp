// The register's cells: what each shows and answers per role, which may be
// edited, and what an edit does to the line's match record.
#include <QColor>
#include <QFont>

#include "app/rows/modes.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/theme/fonts.h"
#include "app/theme/theme.h"
#include "zel/books/reconcile.h"
#include "zel/sheet_import/read_sheet.h"

namespace app::rows {

namespace rc = zel::reconcile;
using zel::models::Match;

namespace {

const QString ADDED_MARK = QStringLiteral("   (added by you)");
const QString REVIEW_DATE = QStringLiteral("Review date");
const QString DATE_FORMAT = QStringLiteral("dd-MM-yyyy");
constexpr double CELL_PT = 9.75;

bool is_gap(const Match& m) { return m.txn->origin == u"gap"; }

int alignment(int column) {
  return is_amount_col(column) ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
}

// A key missing from the STATUS table gives an empty text, which the status tooltip then leaves
// out.
QString status_label(const QString& key) {
  const auto* look = theme::STATUS.find(key);
  return look ? look->label : QString();
}

}  // namespace

// A table's cells have no children, so a valid parent must give 0 rows.
int Rows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(matches().size());
}

int Rows::columnCount(const QModelIndex&) const { return static_cast<int>(COLS.size()); }

QVariant Rows::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(COLS.size())) return {};
  if (role == Qt::DisplayRole) return COLS[static_cast<std::size_t>(section)];
  if (role == Qt::TextAlignmentRole && is_amount_col(section)) return alignment(section);
  return {};
}

QVariant Rows::data(const QModelIndex& index, int role) const {
  const auto rows = matches();
  // Bounds are tested against the matches as they are now, because they are read afresh from the
  // session and an index may have been made when there were more of them.
  if (!index.isValid() || index.row() >= static_cast<int>(rows.size()) || index.column() >= columnCount()) return {};
  Match& m = rows[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole: return display(m, column);
    case Qt::EditRole:
      // The editor starts from the stored ledger alone; the display text may carry a bill note,
      // which would otherwise be saved as part of the ledger name.
      if (column == C_LEDGER) return m.ledger;
      if (column == C_VTYPE) return m.vch_type;
      return {};
    case Qt::ToolTipRole: return tooltip(m, column);
    case Qt::UserRole: return status(m);
    // Hands out the address of the session's own record, not a copy. It stays usable only while
    // the session's match list is neither replaced nor moved in memory.
    case Qt::UserRole + 1: return QVariant::fromValue(&m);
    case Qt::UserRole + 2: return progress(m) == u"posted" ? QVariant(QStringLiteral("posted")) : QVariant();
    case Qt::TextAlignmentRole: return alignment(column);
    case Qt::ForegroundRole: return foreground(m, column);
    case Qt::FontRole: return font(m, column);
    default: return {};
  }
}

QVariant Rows::display(const Match& m, int column) const {
  const auto& t = *m.txn;
  switch (column) {
    case C_DATE: return t.date.toString(DATE_FORMAT);
    case C_NARR:
      if (is_gap(m)) return QStringLiteral("\u26a0 ") + t.narration + QStringLiteral(" \u00b7 double-click to add its details");
      return t.origin == u"added" ? t.narration + ADDED_MARK : t.narration;
    case C_MODE: return txn_mode(t.narration);
    case C_OUT: return money(t.debit);
    case C_IN: return money(t.credit);
    case C_BAL:
      if (!t.balance) return QString();
      // An overdrawn balance drops its minus and gets a suffix: -1500 shows as "1,500.00 Dr". A
      // zero balance shows as blank, since money() returns an empty text for it.
      return t.balance->sign() < 0 ? money(t.balance->abs()) + QStringLiteral(" Dr") : money(*t.balance);
    case C_LEDGER: {
      // Once a line has a matched entry, the party and voucher type come from that entry, and the
      // line's own ledger and bill note are not shown.
      if (m.entry) return m.entry->party;
      const QString bill = bill_note(m);
      return bill.isEmpty() ? m.ledger : m.ledger + QStringLiteral("  \u00b7  ") + bill;
    }
    case C_VTYPE: return m.entry ? m.entry->vch_type : m.vch_type;
    case C_STATUS: return status_words(m);
    default: return {};
  }
}

// Looks through the statement's issues for those of this line. With only "date" and "order" issues
// the result is "Review date"; one issue with another code, say alongside a "date" one, restores
// the ordinary label at once. A review line without issues keeps the ordinary label too.
QString Rows::status_words(const Match& m) const {
  const QString key = status(m);
  if (key != u"review" || !session) return status_label(key);
  // The checks' findings on the line say what is in doubt; a date read wrong
  // or out of order is no amount to review.
  bool any = false;
  for (const zel::validate::Issue& issue : session->statement.issues) {
    // Issues refer to a line by its idx, not by its position in the match list.
    if (issue.row != m.txn->idx || m.txn->origin == u"gap") continue;
    if (issue.code != u"date" && issue.code != u"order") return status_label(key);
    any = true;
  }
  return any ? REVIEW_DATE : status_label(key);
}

namespace {

// Where the line was read, in the user's words.
QString where_read(const zel::models::StatementTxn& t) {
  // For a sheet, the page field holds the row number, so the same number is worded differently
  // here.
  if (t.source == u"sheet")
    return QStringLiteral("Row %1%2 of the Excel / CSV file").arg(t.page).arg(zel::sheet_import::in_sheet(t));
  if (t.source == u"added") return QStringLiteral("Added by you");
  const QString how = t.source == u"ocr" ? QStringLiteral("read from the scanned page (OCR)")
                                         : QStringLiteral("read from the PDF's text");
  return QStringLiteral("Statement page %1 \u00b7 ").arg(t.page) + how;
}

}  // namespace

// Narration, status and, in some cases, ledger have their own tooltips; other cells share the
// general one at the end, which gathers reference, balance, notes and origin.
QVariant Rows::tooltip(const Match& m, int column) const {
  const auto& t = *m.txn;
  if (column == C_NARR) {
    QStringList lines{t.narration};
    if (!t.ref.isEmpty()) lines << QStringLiteral("Ref: ") + t.ref;
    if (t.value_date && *t.value_date != t.date) lines << QStringLiteral("Value date: ") + t.value_date->toString(DATE_FORMAT);
    if (t.page != 0)
      lines << (t.source == u"sheet" ? QStringLiteral("Row %1%2").arg(t.page).arg(zel::sheet_import::in_sheet(t))
                                     : QStringLiteral("Page %1").arg(t.page));
    return lines.join(u'\n');
  }
  if (column == C_STATUS) {
    QStringList lines;
    // Issues found on the line take the place of the status label, joined by "; ", and the row's
    // note follows beneath.
    const QString first = t.issues->isEmpty() ? status_label(status(m)) : t.issues->join(QStringLiteral("; "));
    for (const QString& line : {first, note(m)})
      if (!line.isEmpty()) lines << line;
    return lines.join(u'\n');
  }
  // Reached only without a matched entry. Allocated bills are listed with their amounts; otherwise
  // the text tells the user how to choose one. Other ledger cells fall through to the general
  // tooltip.
  if (column == C_LEDGER && !m.entry && (m.alloc || !bill_note(m).isEmpty())) {
    if (m.alloc && !m.alloc->items.empty()) {
      QStringList lines{QStringLiteral("Against bill(s) in Tally:")};
      for (const auto& item : m.alloc->items) lines << item.name + QStringLiteral("   \u20b9") + money(item.amount);
      return lines.join(u'\n');
    }
    return QStringLiteral("This party keeps bill-by-bill balances - press B to choose the bill this receipt pays");
  }
  QStringList lines{t.narration};
  if (!t.ref.isEmpty()) lines << QStringLiteral("Ref: ") + t.ref;
  if (t.balance) {
    QString line = QStringLiteral("Balance after: ") + rupees(*t.balance);
    if (t.balance_ok != true) line += QStringLiteral("  (balance check failed)");
    lines << line;
  }
  if (!t.note->isEmpty()) lines << t.note;
  const QString row_note = note(m);
  // note() falls back to the line's own note when there is no reason, and that text was already
  // added above; the check keeps it from appearing twice.
  if (!row_note.isEmpty() && !lines.contains(row_note)) lines << row_note;
  lines << where_read(t);
  return lines.join(u'\n');
}

QVariant Rows::foreground(const Match& m, int column) const {
  const auto colour = [](const QString& token) { return QColor(token); };
  // Lines already in the books are greyed before the column colours are considered, so an amount
  // there loses its red or green. The status column is exempt, and gets no colour from this
  // method.
  if (column != C_STATUS) {
    const QString p = progress(m);
    if (p == u"posted" || p == u"intally") return colour(theme::DISABLED_TEXT);
  }
  if (column == C_NARR && is_gap(m)) return colour(theme::DEBIT);
  switch (column) {
    case C_OUT: return colour(theme::RED);
    case C_IN: return colour(theme::GREEN);
    case C_BAL: return colour(theme::TEXT_2);
    case C_MODE: return colour(theme::MUTED);
    case C_DATE:
    case C_VTYPE: return colour(theme::TEXT_2);
    case C_LEDGER:
      // An empty ledger and a suspense ledger both count as unassigned and stand out; font() sets
      // the same cells in italics.
      if (!m.entry && !has_real_ledger(m)) return colour(theme::ORANGE);
      return {};
    default: return {};
  }
}

QVariant Rows::font(const Match& m, int column) const {
  if (column == C_NARR) {
    QFont f(theme::TABLE_FONT);
    f.setPointSizeF(CELL_PT);
    return f;
  }
  if (is_amount_col(column)) {
    QFont f = theme::money_font(CELL_PT);
    f.setWeight(QFont::Medium);
    return f;
  }
  if (column == C_LEDGER) {
    QFont f;
    if (!m.entry && !has_real_ledger(m))
      f.setItalic(true);
    else
      f.setWeight(QFont::Medium);
    return f;
  }
  return {};
}

Qt::ItemFlags Rows::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // The column is tested first because editable() may have to work out the line key, which is
  // needless for columns that cannot be edited.
  if ((index.column() == C_LEDGER || index.column() == C_VTYPE) && editable(index.row())) f |= Qt::ItemIsEditable;
  return f;
}

bool Rows::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Editability is checked again here, since code can call setData directly without asking
  // flags().
  if (role != Qt::EditRole || !index.isValid() || !editable(index.row())) return false;
  const int column = index.column();
  if (column != C_LEDGER && column != C_VTYPE) return false;
  Match& m = matches()[static_cast<std::size_t>(index.row())];
  m.user = true;
  if (column == C_LEDGER) {
    m.ledger = value.toString().trimmed();
    // An allocation belongs to one party's bills, so it is dropped when the ledger changes to
    // another party and kept when the same name is entered again.
    if (m.alloc && m.alloc->party != m.ledger) m.alloc.reset();
    m.reason = QStringLiteral("assigned by you");
    // The order matters: this test reads the ledger just stored, and the post flag below reads the
    // status just set. A review line given a real ledger becomes a new voucher with post on; given
    // a suspense ledger it stays in review with post off. A line that is already a new voucher
    // keeps post on even with a suspense ledger, and loses it only when the ledger is emptied.
    if (m.status == rc::REVIEW && has_real_ledger(m)) m.status = rc::NEW_VOUCHER;
    m.post = !m.ledger.isEmpty() && m.status == rc::NEW_VOUCHER;
  } else {
    m.vch_type = value.toString();
  }
  // The whole row is announced because a ledger edit can also change the status, bill note,
  // colours and font.
  refresh_row(index.row());
  return true;
}

void Rows::refresh_row(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

void Rows::refresh_all() {
  const int rows = rowCount();
  // Without rows the last row would be -1, and the signal would carry invalid indexes.
  if (rows == 0) return;
  emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
}

}  // namespace app::rows

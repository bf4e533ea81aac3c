/*
 * Draws made-up bank statements, as positioned text and ruling lines, from a Layout and a seed,
 * together with the lines a reader should find in them. make_statement() first builds the rows
 * with a running balance and records the truth, then deals the rows out to pages and draws them.
 * Headings, cells and column rules take their positions from one Geometry, which keeps them in
 * line with each other. One random generator is passed through the whole build, so an added or
 * moved draw changes what comes after it for the same seed.
 */
#include "tests/support/statement_layouts.h"

#include <QStringList>
#include <algorithm>
#include <random>

namespace fixtures {

namespace {

constexpr double FONT = 8;
// mono_right() relies on this to place right-aligned text: at 8 points a character takes 4.816, so
// the nine of "12,345.67" take 43.344 and start at 522.656 to end at 566.
constexpr double MONO_ADVANCE = 0.602;  // DejaVu Sans Mono advance per point of size
constexpr double LINE_STEP = 10;
// Added to LINE_STEP between two rows: baselines inside a row are 10 apart, those from one row's
// last line to the next row's first are 17.
constexpr double TXN_GAP = 7;
constexpr double BODY_TOP = 142;
constexpr double LAST_BASELINE = 776;  // a row's lowest line, clear of the foot's furniture at 790
constexpr double LEFT = 24, RIGHT = 571;

// Right edges of the amount columns and lefts of the text columns.
struct Geometry {
  // value_date is also the left edge of the reference column, so a layout should ask for a value
  // date or a reference, not both.
  double serial = 28, date = 28, narration = 82, value_date = 262;
  // These are alternatives, not neighbours: split amounts use debit_right and credit_right, a
  // single amount uses amount_right (with drcr for a side column) or suffix_right. That is why
  // their ranges overlap.
  double debit_right = 395, credit_right = 470, amount_right = 430, drcr = 446, suffix_right = 462, balance_right = 566;
};

Geometry geometry(const Layout& l) {
  Geometry g;
  // A serial column takes the place of the dates, which move from 28 to 44, and the narration
  // moves from 82 to 140; the columns to the right stay put.
  if (!l.serial_heading.isEmpty()) {
    g.date = 44;
    g.narration = 140;
  }
  return g;
}

const QStringList NAMES = {QStringLiteral("RAMESH KUMAR"),  QStringLiteral("SUNITA TRADERS"),
                           QStringLiteral("ACME TEXTILES"), QStringLiteral("PRIYA SHARMA"),
                           QStringLiteral("GANESH STORES"), QStringLiteral("KAVERI AGENCIES")};
const QStringList CITIES = {QStringLiteral("MUMBAI"), QStringLiteral("PUNE"), QStringLiteral("CHENNAI"),
                            QStringLiteral("INDORE"), QStringLiteral("KOCHI")};

QString digits(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> d(0, 9);
  // The first digit is never 0, so the number keeps its n digits: a draw of 0 gives 1, 8 gives 9,
  // and 9 wraps round to 1.
  QString s = QString::number(1 + d(rng) % 9);
  while (s.size() < n) s += QString::number(d(rng));
  return s;
}

template <class T>
const T& pick(std::mt19937& rng, const QList<T>& list) {
  // Both bounds are inclusive, hence size - 1; the list must not be empty, or the upper bound
  // falls below the lower.
  return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(rng)];
}

// Narration segments of one transaction, each short enough for one printed line.
QStringList narration(std::mt19937& rng, int wrap, bool deposit) {
  const QString name = pick(rng, NAMES);
  QStringList first;
  // The whole list of candidates is built before one is picked, so the digits of the unused ones
  // are drawn from the generator too. Adding a candidate therefore changes later rows as well.
  if (deposit)
    first = {QStringLiteral("NEFT-SBIN0001234-") + name.section(QLatin1Char(' '), 0, 0),
             QStringLiteral("UPI/") + digits(rng, 12) + QStringLiteral("/CR"),
             QStringLiteral("CHQ DEP ") + digits(rng, 6) + QStringLiteral(" CLG"), QStringLiteral("SALARY JUNE 2024")};
  else
    first = {QStringLiteral("UPI/") + digits(rng, 12) + QStringLiteral("/DR"),
             QStringLiteral("ATM-CASH WDL ") + pick(rng, CITIES), QStringLiteral("IMPS/P2A/") + digits(rng, 12),
             QStringLiteral("ACH-D-HDFC LIFE INSURANCE"),
             QStringLiteral("POS ") + digits(rng, 4) + QStringLiteral("XXXXXX") + digits(rng, 4)};
  const QStringList more = {name + QLatin1Char(' ') + pick(rng, CITIES), QStringLiteral("REF NO ") + digits(rng, 10),
                            QStringLiteral("Payment for invoice ") + digits(rng, 5), QStringLiteral("KARUR BRANCH")};
  QStringList out{pick(rng, first)};
  // Segments are kept distinct, and there are only four to add to the first one, so a wrap above 5
  // would never end this loop.
  while (out.size() < wrap) {
    const QString next = pick(rng, more);
    if (!out.contains(next)) out << next;
  }
  return out;
}

long long amount_paise(std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 9);
  const int k = kind(rng);
  // Six amounts in ten stay below 10,000 rupees, three in ten may reach 2,50,000 and one in ten
  // 15,00,000, which gives cells of different widths. The lower bound of 5000 paise is 50 rupees.
  const long long hi = k < 6 ? 999999 : k < 9 ? 25000000 : 150000000;  // up to 9,999.99 / 2,50,000 / 15,00,000
  return std::uniform_int_distribution<long long>(5000, hi)(rng);
}

void mono_right(Page& page, const QString& text, double right, double baseline) {
  page.texts.push_back({text, right - text.size() * MONO_ADVANCE * FONT, baseline, FONT, true});
}

void text_at(Page& page, const QString& text, double x, double baseline, double size = FONT) {
  page.texts.push_back({text, x, baseline, size});
}

struct Label {
  QString top, bottom;  // bottom empty: a one-line heading
  double x;
};

// The serial heading, the custom date and narration headings and the date heading's shift take
// effect only in one-line headings; the two-line branch has fixed words.
std::vector<Label> heading_labels(const Layout& l) {
  const Geometry g = geometry(l);
  std::vector<Label> out;
  if (l.two_line_heading) {
    out.push_back({QStringLiteral("Txn"), QStringLiteral("Date"), g.date});
    out.push_back({QStringLiteral("Transaction"), QStringLiteral("Details"), g.narration});
    if (l.value_date) out.push_back({QStringLiteral("Value"), QStringLiteral("Date"), g.value_date});
    if (l.ref_column) out.push_back({QStringLiteral("Chq./Ref."), QStringLiteral("No."), g.value_date});
  } else {
    if (!l.serial_heading.isEmpty()) out.push_back({l.serial_heading, {}, g.serial});
    // Only the heading moves by the shift, not the dates under it: with a serial column and a
    // shift of 50 it starts at 94 while the dates start at 44.
    out.push_back({l.date_heading.isEmpty() ? QStringLiteral("Date") : l.date_heading, {},
                   g.date + l.date_heading_shift});
    QString narration = l.amounts == Amounts::Split ? QStringLiteral("Narration") : QStringLiteral("Particulars");
    if (!l.narration_heading.isEmpty()) narration = l.narration_heading;
    out.push_back({narration, {}, g.narration});
    if (l.value_date) out.push_back({QStringLiteral("Value Dt"), {}, g.value_date});
    if (l.ref_column) out.push_back({QStringLiteral("Chq./Ref.No."), {}, g.value_date});
  }
  switch (l.amounts) {
    case Amounts::Split:
      if (l.two_line_heading) {
        // Headings are drawn from their left edge but the amounts are set by their right one, so
        // each start is the column's right edge less a width fitted to the words.
        out.push_back({QStringLiteral("Withdrawal"), QStringLiteral("Amt (INR)"), g.debit_right - 52});
        out.push_back({QStringLiteral("Deposit"), QStringLiteral("Amt (INR)"), g.credit_right - 46});
      } else {
        out.push_back({QStringLiteral("Withdrawal"), {}, g.debit_right - 46});
        out.push_back({QStringLiteral("Deposit"), {}, g.credit_right - 34});
      }
      break;
    case Amounts::DrCrColumn:
      out.push_back({QStringLiteral("Amount"), {}, g.amount_right - 32});
      out.push_back({QStringLiteral("Dr/Cr"), {}, g.drcr});
      break;
    case Amounts::DrCrSuffix:
      out.push_back({QStringLiteral("Amount"), {}, g.suffix_right - 44});
      break;
    case Amounts::Signed:
    case Amounts::Plain:
      out.push_back({QStringLiteral("Amount"), {}, g.amount_right - 32});
      break;
  }
  if (l.balance_column)
    out.push_back(
        {QStringLiteral("Balance"), l.two_line_heading ? QStringLiteral("(INR)") : QString(), g.balance_right - 36});
  return out;
}

// The printed rows in print order: an opening row, then the transactions.
struct PrintRow {
  QDate date;
  QStringList narr;
  QString ref;
  // In paise. A transaction has only one of debit and credit above 0, which is how draw_row()
  // tells its side; the balance is the one after the row and is negative when overdrawn.
  long long debit = 0, credit = 0, balance = 0;
  // Such a row shows its text, date and balance, but neither an amount nor a value date.
  bool opening = false;
  int serial = 0;  // the number in the serial column, 0 for none
};

QString side_amount(long long paise, bool debit) {
  return money(paise) + (debit ? QStringLiteral(" Dr") : QStringLiteral(" Cr"));
}

// An amount with its side in brackets, after a blank or not.
QString bracketed_side(long long paise, bool debit, const QString& gap) {
  return money(paise) + gap + (debit ? QStringLiteral("(Dr)") : QStringLiteral("(Cr)"));
}

QString balance_text(const Layout& l, long long paise) {
  // Without a side the sign is dropped, so an overdrawn balance prints like one in credit; layouts
  // that need the difference set balance_side.
  if (!l.balance_side) return money(std::llabs(paise));
  if (l.bracket_marks) return bracketed_side(std::llabs(paise), paise < 0, QStringLiteral(" "));
  return side_amount(std::llabs(paise), paise < 0);
}

QString signed_text(long long paise, bool debit, const QString& currency) {
  // The sign goes before the currency, and the currency string brings its own blank: " ₹" gives "+
  // ₹720.00", while an empty one gives "+1.00".
  return (debit ? QStringLiteral("-") : QStringLiteral("+")) + currency + money(paise);
}

// Draws one row from baseline y; returns the baseline of its last line.
double draw_row(Page& page, const Layout& l, const PrintRow& r, double y) {
  const Geometry g = geometry(l);
  const int above = (l.wrap_above && r.narr.size() > 1) ? 1 : 0;
  for (int k = 0; k < r.narr.size(); ++k) text_at(page, r.narr[k], g.narration, y + (k - 0) * LINE_STEP);
  // y is the baseline of the narration's first line and dy that of the date, amounts and balance.
  // For three lines from y = 142 the narration sits at 142, 152 and 162, and dy is 142 as a rule,
  // 152 with wrap_above and 147 when straddled, which wins over wrap_above.
  const double dy = y + (l.straddled && r.narr.size() > 1 ? LINE_STEP / 2 : above * LINE_STEP);  // the date line
  // Both dates break before the year, which goes one line lower in the same column. The serial
  // number is drawn only in the other branch, for dates on one line.
  if (l.wrapped_dates) {
    text_at(page, r.date.toString(QStringLiteral("d MMM")), g.date, dy);
    text_at(page, r.date.toString(QStringLiteral("yyyy")), g.date, dy + LINE_STEP);
    if (l.value_date && !r.opening) {
      text_at(page, r.date.toString(QStringLiteral("dd-MMM-")), g.value_date, dy);
      text_at(page, r.date.toString(QStringLiteral("yyyy")), g.value_date, dy + LINE_STEP);
    }
  } else {
    text_at(page, r.date.toString(l.date_format), g.date, dy);
    if (r.serial) text_at(page, QString::number(r.serial), g.serial + 2, dy);
    if (l.value_date && !r.opening) text_at(page, r.date.toString(QStringLiteral("dd/MM/yyyy")), g.value_date, dy);
  }
  if (!r.ref.isEmpty()) text_at(page, r.ref, g.value_date, dy);
  if (!r.opening) {
    switch (l.amounts) {
      case Amounts::Split: {
        const auto cell = [&l](long long paise, bool debit) {
          // The order of the cases matters: nothing on this side prints the layout's empty cell,
          // then paise alone lose their leading 0 (83 gives ".83"), then whole rupees lose their
          // paise and grouping (14000 gives "140"). Those special forms carry no sign even in a
          // signed layout.
          if (!paise) return l.empty_cell;
          if (l.paise_lines && paise < 100) return money(paise).mid(1);
          if (l.whole_rupee_lines && paise % 100 == 0) return QString::number(paise / 100);
          return l.signed_split ? signed_text(paise, debit, {}) : money(paise);
        };
        // With no empty-cell text the side without an amount is left undrawn, so a reader has only
        // the position of the other amount to tell debit from credit.
        if (r.debit || !l.empty_cell.isEmpty()) mono_right(page, cell(r.debit, true), g.debit_right, dy);
        if (r.credit || !l.empty_cell.isEmpty()) mono_right(page, cell(r.credit, false), g.credit_right, dy);
        break;
      }
      case Amounts::DrCrColumn:
        mono_right(page, money(r.debit ? r.debit : r.credit), g.amount_right, dy);
        text_at(page, r.debit ? QStringLiteral("Dr") : QStringLiteral("Cr"), g.drcr, dy);
        break;
      case Amounts::DrCrSuffix:
        mono_right(page,
                   l.bracket_marks ? bracketed_side(r.debit ? r.debit : r.credit, r.debit != 0, {})
                                   : side_amount(r.debit ? r.debit : r.credit, r.debit != 0),
                   g.suffix_right, dy);
        break;
      case Amounts::Signed:
        mono_right(page, signed_text(r.debit ? r.debit : r.credit, r.debit != 0, QString::fromUtf8(" ₹")),
                   g.amount_right, dy);
        break;
      case Amounts::Plain:
        mono_right(page, money(r.debit ? r.debit : r.credit), g.amount_right, dy);
        break;
    }
  }
  if (l.balance_column && l.centred_balance) {
    // Centred on the date line: a line above and below it, or half a line where the narration straddles it.
    const double off = l.straddled ? LINE_STEP / 2 : LINE_STEP;
    mono_right(page, money(std::llabs(r.balance)), g.balance_right, dy - off);
    mono_right(page, r.balance < 0 ? QStringLiteral("DR") : QStringLiteral("CR"), g.balance_right, dy + off);
  } else if (l.balance_column) {
    // Works on a copy so that opening_side can add the side to the opening row's balance alone,
    // while the other rows keep the layout's own setting.
    Layout sided = l;
    sided.balance_side = l.balance_side || (r.opening && l.opening_side);
    mono_right(page, balance_text(sided, r.balance), g.balance_right, dy);
  }
  // The year under a wrapped date can be the lowest line: with a one-line narration it lies 10
  // below y. make_statement() places the row's border and the next row from this value, so
  // anything drawn lower must be counted here.
  return std::max(y + (r.narr.size() - 1) * LINE_STEP, l.wrapped_dates ? dy + LINE_STEP : dy);
}

// After the last line: a totals row and the closing balance printed as a dated row.
double draw_after_last(Page& page, const Layout& l, const std::vector<PrintRow>& rows, double y) {
  const Geometry g = geometry(l);
  if (l.closing_row) {
    // The rows are in print order, so the latest transaction is at the front when the newest come
    // first.
    const PrintRow& last = l.newest_first ? rows.front() : rows.back();
    text_at(page, last.date.toString(QStringLiteral("dd/MM/yyyy")), g.date, y);
    mono_right(page, balance_text(l, last.balance), g.balance_right, y);
    y += LINE_STEP + TXN_GAP;
  }
  if (l.totals_row) {
    long long debits = 0, credits = 0;
    // An opening row has no debit or credit and so adds nothing to the totals.
    for (const PrintRow& r : rows) debits += r.debit, credits += r.credit;
    text_at(page, QStringLiteral("TRANSACTION TOTAL"), g.narration, y);
    mono_right(page, money(debits), g.debit_right, y);
    mono_right(page, money(credits), g.credit_right, y);
    y += LINE_STEP + TXN_GAP;
  }
  return y;
}

void draw_top(Page& page, const Layout& l, int index, int count) {
  text_at(page, QStringLiteral("MARROW BANK LTD"), LEFT + 4, 40, 14);
  text_at(page, l.title.isEmpty() ? QStringLiteral("Statement of Account") : l.title, LEFT + 4, 58);
  text_at(page, QStringLiteral("Account No : 50100123456789   IFSC : HDFC0001234"), LEFT + 4, 72);
  text_at(page, QStringLiteral("Sheet %1 / %2").arg(index + 1).arg(count), 480, 40);
}

// Each letter drawn on its own, 2.5 pt further apart than the font sets them.
void letter_spaced(Page& page, const QString& text, double x, double baseline) {
  const double step = MONO_ADVANCE * FONT + 2.5;
  // k counts blanks too although none is drawn, so the gap between two words stays as wide as a
  // letter's step of 7.316.
  for (qsizetype k = 0; k < text.size(); ++k)
    if (!text[k].isSpace()) page.texts.push_back({QString(text[k]), x + double(k) * step, baseline, FONT, true});
}

double draw_heading(Page& page, const Layout& l) {
  const double y = l.two_line_heading ? 116 : 122;
  for (const Label& lab : heading_labels(l)) {
    // Only the upper line is drawn this way and the lower one is skipped, so letter spacing suits
    // one-line headings.
    if (l.letter_spaced_heading) {
      letter_spaced(page, lab.top, lab.x, y);
      continue;
    }
    text_at(page, lab.top, lab.x, y);
    if (!lab.bottom.isEmpty()) text_at(page, lab.bottom, lab.x, y + 10);
  }
  // The box starts 10 above the first baseline, which is 116 for two lines and 122 for one; both
  // kinds end above the border at BODY_TOP - 12 = 130.
  return l.two_line_heading ? 106 : 112;  // top of the heading box
}

std::vector<double> column_cuts(const Layout& l) {
  const Geometry g = geometry(l);
  // The cuts need no sorting, as each becomes a separate vertical line. They must fall between the
  // columns of Geometry, so a column moved there has to be checked here.
  std::vector<double> cuts{LEFT, g.narration - 6};
  if (!l.serial_heading.isEmpty()) cuts.push_back(g.date - 3);
  if (l.value_date || l.ref_column) cuts.push_back(g.value_date - 6);
  switch (l.amounts) {
    case Amounts::Split:
      // For split amounts this gives cuts at 325 and 405, and the balance's is at 478: debits
      // ending at 395 and credits ending at 470 each stay inside their own cell.
      cuts.insert(cuts.end(), {g.debit_right - 70, g.credit_right - 70 + 2 + 3});
      break;
    case Amounts::DrCrColumn:
      cuts.insert(cuts.end(), {g.amount_right - 80, g.drcr - 6});
      break;
    case Amounts::DrCrSuffix:
      cuts.push_back(g.suffix_right - 90);
      break;
    case Amounts::Signed:
    case Amounts::Plain:
      cuts.push_back(g.amount_right - 90);
      break;
  }
  if (l.balance_column) cuts.push_back(g.balance_right - 88);
  cuts.push_back(RIGHT);
  return cuts;
}

}  // namespace

zel::Decimal rupees(long long paise) {
  // The sign is taken off first because the remainder of a negative number is negative too, and
  // because -50 has 0 whole rupees and would lose its sign: it gives "-0.50". The padding turns
  // 1205 into "12.05".
  const QString sign = paise < 0 ? QStringLiteral("-") : QString();
  paise = std::llabs(paise);
  return zel::Decimal::from_text(sign +
                                 QStringLiteral("%1.%2").arg(paise / 100).arg(paise % 100, 2, 10, QLatin1Char('0')));
}

// A side of a line: a plain 0 when nothing is on that side, as readers give it.
static zel::Decimal side(long long paise) { return paise ? rupees(paise) : zel::Decimal(0); }

int rows_per_page(const Layout& l) {
  // A page may start with the end of the previous page's last narration.
  const double first = BODY_TOP + LINE_STEP + TXN_GAP;
  const double step = l.wrap * LINE_STEP + TXN_GAP;
  // With one-line narrations this is 1 + int(617 / 17) = 37 rows, the last at 771; with two lines
  // it is 1 + int(607 / 27) = 23. make_statement() does not check against it, so a layout's lines
  // and pages have to fit.
  return 1 + int((LAST_BASELINE - first - (l.wrap - 1) * LINE_STEP) / step);
}

GeneratedStatement make_statement(const Layout& l, unsigned seed) {
  const Geometry g = geometry(l);
  std::mt19937 rng(seed);
  GeneratedStatement out;
  // In paise, so the account opens with 1,00,000 to 9,00,000 rupees, or owes as much when it is an
  // overdraft.
  long long balance = std::uniform_int_distribution<long long>(10000000, 90000000)(rng);
  if (l.overdraft) balance = -balance;
  const long long opening = balance;
  out.opening = rupees(balance);
  std::vector<PrintRow> rows;
  QDate date(2024, 4, 1);
  for (int n = 0; n < l.lines; ++n) {
    // Steps of 0 to 2 days never go back in time and let several lines share a date.
    date = date.addDays(std::uniform_int_distribution<int>(0, 2)(rng));
    long long amt = amount_paise(rng);
    // One line in four becomes an amount of 1 to 99 paise, which draw_row() can print without
    // rupees.
    if (l.paise_lines && n % 4 == 1) amt = 1 + amt % 99;
    const bool whole_rupees = l.whole_rupee_lines && (n % 4 == 1 || n % 4 == 2);
    // Whole rupees replace the amount drawn: for 123456 a line with n % 4 == 1 gets 1000 + 6456 =
    // 7456 rupees and one with n % 4 == 2 gets 10 + 66 = 76. This comes after the paise step, so
    // it wins when a layout asks for both.
    if (whole_rupees) amt = 100 * (n % 4 == 1 ? 1000 + amt % 9000 : 10 + amt % 90);
    // About one line in three is a deposit. Outside an overdraft an amount larger than the balance
    // is turned into one as well, so the balance never falls below 0. The draw stands first in the
    // condition, so it is made whatever the balance.
    bool deposit = std::uniform_int_distribution<int>(0, 2)(rng) == 0 || (!l.overdraft && amt > balance);
    // Whole-rupee lines are withdrawals unless the balance cannot cover them.
    if (whole_rupees) deposit = !l.overdraft && amt > balance;
    PrintRow r;
    r.date = date;
    r.narr = narration(rng, l.wrap, deposit);
    if (l.ref_column) r.ref = digits(rng, 6);
    (deposit ? r.credit : r.debit) = amt;
    balance += deposit ? amt : -amt;
    r.balance = balance;
    rows.push_back(r);
    // Recorded before the rows are reversed, given serial numbers or split over pages, so the
    // truth is in date order with whole narrations however the layout prints them. The opening row
    // is not part of it.
    out.truth.push_back({date, r.narr.join(QLatin1Char(' ')), r.ref, side(r.debit), side(r.credit), rupees(balance)});
  }
  if (l.newest_first) std::reverse(rows.begin(), rows.end());
  // Numbered after the reversal, so the serials rise down the page even with the newest first, and
  // before the opening row goes in, which therefore has none.
  if (!l.serial_heading.isEmpty())
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].serial = int(i) + 1;
  // The opening balance belongs before the oldest line, so it is left out when the newest come
  // first. Its date is the first transaction's, which needs at least one line.
  if (!l.opening_row.isEmpty() && !l.newest_first) {
    PrintRow open;
    open.date = rows.front().date;
    open.narr = {l.opening_row};
    open.balance = opening;
    open.opening = true;
    rows.insert(rows.begin(), open);
  }

  // Rounded up so that no row is left over: 37 rows on 3 pages give 13, 13 and 11. With few rows
  // the last pages may get none, and the row loop then does not run.
  const int per_page = int((rows.size() + std::size_t(l.pages) - 1) / std::size_t(l.pages));
  QString carried;
  for (int p = 0; p < l.pages; ++p) {
    Page page;
    draw_top(page, l, p, l.pages);
    double box_top = 112;
    if (p == 0 || l.repeat_heading) box_top = draw_heading(page, l);
    // Kept in order from top to bottom: the first and last entries are also the ends of the
    // vertical rules.
    std::vector<double> borders{box_top, BODY_TOP - 12};
    double y = BODY_TOP;
    if (!carried.isEmpty()) {
      // The end of the previous page's last narration, printed above this page's first line.
      text_at(page, carried, g.narration, y);
      borders.push_back(y + TXN_GAP / 2 + 2);
      y += LINE_STEP + TXN_GAP;
      carried.clear();
    }
    const std::size_t from = std::size_t(p * per_page), to = std::min(rows.size(), std::size_t((p + 1) * per_page));
    for (std::size_t i = from; i < to; ++i) {
      // A copy, because taking the last narration line off must not change the rows that
      // draw_after_last() reads.
      PrintRow row = rows[i];
      // Only a page's last row is split, never on the last page, and only if it has a line to
      // spare. With wrap_above it stays whole even if the layout asks for the split.
      if (l.split_across_pages && i + 1 == to && p + 1 < l.pages && row.narr.size() > 1 && !l.wrap_above)
        carried = row.narr.takeLast();
      const double last = draw_row(page, l, row, y);
      // 5.5 below the row's last baseline, which leaves 11.5 to the next row's first.
      borders.push_back(last + TXN_GAP / 2 + 2);
      y = last + LINE_STEP + TXN_GAP;
    }
    if (p + 1 == l.pages) y = draw_after_last(page, l, rows, y);
    if (l.page_number_footer) text_at(page, QStringLiteral("Page No :- %1").arg(p + 1), 400, 790);
    if (l.ruled) {
      // Closing and totals rows add no border, so they stand below the grid, outside its columns.
      for (double b : borders) page.lines.push_back(QLineF(LEFT, b, RIGHT, b));
      for (double x : column_cuts(l)) page.lines.push_back(QLineF(x, borders.front(), x, borders.back()));
    }
    if (l.furniture) {
      text_at(page, QStringLiteral("Page %1 of %2").arg(p + 1).arg(l.pages), 270, 790);
      if (p + 1 == l.pages)
        text_at(page, QStringLiteral("This is a computer generated statement and does not need a signature."), LEFT + 4,
                804);
      text_at(page, QStringLiteral("https://www.marrowbank.example/help"), 380, 818);
      text_at(page, QStringLiteral("16/12/2026 10:15:32"), LEFT + 4, 830);
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

std::vector<Layout> bank_layouts() {
  std::vector<Layout> out;
  Layout plain;
  plain.name = QStringLiteral("split columns");
  out.push_back(plain);

  Layout grid = plain;
  grid.name = QStringLiteral("ruled grid, wrapped below, dash cells, opening row");
  grid.ruled = true;
  grid.wrap = 2;
  grid.empty_cell = QStringLiteral("-");
  grid.opening_row = QStringLiteral("OPENING BALANCE");
  grid.furniture = true;
  grid.split_across_pages = true;
  out.push_back(grid);

  // Starts from the grid, so what does not belong has to be undone, as with the opening row. The
  // split across pages is inherited too but has no effect beside wrap_above.
  Layout above = grid;
  above.name = QStringLiteral("ruled grid, narration above and below the date line");
  above.wrap = 3;
  above.wrap_above = true;
  above.empty_cell = QStringLiteral("0.00");
  above.opening_row.clear();
  above.pages = 3;
  out.push_back(above);

  Layout drcr;
  drcr.name = QStringLiteral("amount with Dr/Cr column, balances with Cr");
  drcr.amounts = Amounts::DrCrColumn;
  drcr.balance_side = true;
  drcr.wrap = 2;
  drcr.furniture = true;
  drcr.opening_row = QStringLiteral("B/F");
  out.push_back(drcr);

  Layout suffix;
  suffix.name = QStringLiteral("amount with Dr/Cr suffix, newest first");
  suffix.amounts = Amounts::DrCrSuffix;
  suffix.balance_side = true;
  suffix.newest_first = true;
  // Later pages show no heading, so the columns there can be told only from the first page's.
  suffix.repeat_heading = false;
  suffix.furniture = true;
  out.push_back(suffix);

  Layout wrapped_heading;
  wrapped_heading.name = QStringLiteral("two-line headings, value dates, three-line narrations, 0.00 cells");
  wrapped_heading.two_line_heading = true;
  wrapped_heading.value_date = true;
  wrapped_heading.wrap = 3;
  wrapped_heading.empty_cell = QStringLiteral("0.00");
  wrapped_heading.furniture = true;
  wrapped_heading.pages = 3;
  wrapped_heading.lines = 30;
  wrapped_heading.split_across_pages = true;
  out.push_back(wrapped_heading);

  Layout overdraft;
  overdraft.name = QStringLiteral("overdraft account, Dr balances, cheque numbers, wrapped heading");
  overdraft.overdraft = true;
  overdraft.balance_side = true;
  overdraft.ref_column = true;
  overdraft.two_line_heading = true;
  overdraft.empty_cell = QStringLiteral("-");
  overdraft.ruled = true;
  overdraft.wrap = 2;
  overdraft.opening_row = QStringLiteral("OPENING BALANCE");
  overdraft.furniture = true;
  out.push_back(overdraft);
  return out;
}

std::vector<Layout> misread_layouts() {
  std::vector<Layout> out;
  Layout brackets;
  brackets.name = QStringLiteral("side marks in brackets: 1,205.30 (Cr), 500.00(Dr)");
  brackets.amounts = Amounts::DrCrSuffix;
  brackets.balance_side = true;
  brackets.bracket_marks = true;
  brackets.wrap = 2;
  brackets.opening_row = QStringLiteral("OPENING BALANCE");
  out.push_back(brackets);

  Layout signed_column;
  signed_column.name = QStringLiteral("one amount column with signs: + ₹720.00, - ₹800.00");
  signed_column.amounts = Amounts::Signed;
  signed_column.furniture = true;
  out.push_back(signed_column);

  Layout signed_split = signed_column;
  signed_split.name = QStringLiteral("split columns with signs: -800.00, +1.00");
  // The copy brings the single signed column along, so the amounts must be set back to split for
  // signed_split to matter.
  signed_split.amounts = Amounts::Split;
  signed_split.signed_split = true;
  signed_split.ruled = true;
  signed_split.wrap = 2;
  out.push_back(signed_split);

  Layout wrapped_dates;
  wrapped_dates.name = QStringLiteral("dates wrapped in their cells: 2 Jun over 2024, 02-Jun- over 2024");
  wrapped_dates.wrapped_dates = true;
  wrapped_dates.value_date = true;
  wrapped_dates.wrap = 2;
  wrapped_dates.opening_row = QStringLiteral("OPENING BALANCE");
  out.push_back(wrapped_dates);

  Layout one_line_dates = wrapped_dates;
  one_line_dates.name = QStringLiteral("dates wrapped in their cells, one-line narrations");
  // With one narration line the year under the date is the row's lowest line, so this layout
  // depends on draw_row() counting it in the value it returns.
  one_line_dates.wrap = 1;
  one_line_dates.opening_row.clear();
  one_line_dates.ruled = true;
  out.push_back(one_line_dates);

  Layout totals;
  totals.name = QStringLiteral("a totals row after the last line, page numbers under the deposits");
  totals.totals_row = true;
  // The number is drawn from x = 400 at 790, in the span of the deposits that end at 470, where it
  // could be taken for one more cell.
  totals.page_number_footer = true;
  totals.pages = 3;
  totals.lines = 30;
  out.push_back(totals);

  Layout closing;
  closing.name = QStringLiteral("the closing balance printed as a last dated row");
  closing.closing_row = true;
  closing.amounts = Amounts::DrCrColumn;
  closing.balance_side = true;
  out.push_back(closing);

  Layout centred;
  centred.name = QStringLiteral("ruled grid, balance centred in its cell: number above the date line, CR below");
  centred.ruled = true;
  centred.wrap = 3;
  // Puts the date line in the middle of the three, so the number stands beside the narration's
  // first line and the side beside its third.
  centred.wrap_above = true;
  centred.balance_side = true;
  centred.centred_balance = true;
  centred.empty_cell = QStringLiteral("0.00");
  out.push_back(centred);

  Layout serial;
  serial.name = QStringLiteral("a serial column, dates printed left of their Date heading");
  serial.serial_heading = QStringLiteral("S.No");
  serial.date_heading_shift = 50;
  serial.wrap = 2;
  out.push_back(serial);

  Layout hash;
  hash.name = QStringLiteral("# column, dates of three words under Transaction beside Transaction Details");
  hash.serial_heading = QStringLiteral("#");
  hash.date_heading = QStringLiteral("Transaction");
  hash.narration_heading = QStringLiteral("Transaction Details");
  // The date has blanks inside it, and both headings begin with the same word, so neither words
  // nor blanks alone mark where a column ends.
  hash.date_format = QStringLiteral("dd MMM yyyy");
  hash.furniture = true;
  out.push_back(hash);
  return out;
}

}  // namespace fixtures

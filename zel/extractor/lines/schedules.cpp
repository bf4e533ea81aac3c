/*
 * Turns the kept lines of a loan or settlement table into checked schedule rows on the statement.
 * set_schedule_config must run before the build it is meant to affect, since _build_schedule
 * copies the settings once, near its start. The build groups the lines into pending rows, stores
 * their parsed amounts in a JSON row and runs the loan or settlement check on that row. Rows must
 * come in printed order, because the loan check carries the last printed outstanding from one row
 * to the next.
 */
#include "zel/extractor/lines/schedules.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include "zel/extractor/basics/extract_log.h"
#include "zel/extractor/layout/column.h"
#include "zel/extractor/layout/schedule_kinds.h"
#include "zel/pycompat/pyjson.h"
#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

using nlohmann::ordered_json;

namespace {

const QString DEFAULT_FORMULA = QStringLiteral("gross - fee - gst - refund");
const QString DEFAULT_TOLERANCE = QStringLiteral("1.00");

std::map<QString, QString> settlement_defaults() {
  return {{QStringLiteral("formula"), DEFAULT_FORMULA}, {QStringLiteral("tolerance"), DEFAULT_TOLERANCE}};
}
std::map<QString, QString> loan_defaults() { return {{QStringLiteral("tolerance"), DEFAULT_TOLERANCE}}; }

// Written when a statement read starts, read later in the same read.
struct ScheduleSettings {
  // Guards both maps; read_settings and set_schedule_config take it before touching either.
  QMutex lock;
  std::map<QString, QString> settlement = settlement_defaults();
  std::map<QString, QString> loan = loan_defaults();
};

ScheduleSettings& schedule_settings() {
  static ScheduleSettings settings;
  return settings;
}

// Returns a copy made under the lock, so the caller can go on using it while another thread
// changes the settings.
std::map<QString, QString> read_settings(std::map<QString, QString> ScheduleSettings::*which) {
  ScheduleSettings& s = schedule_settings();
  QMutexLocker locker(&s.lock);
  return s.*which;
}

// A configured value as text; none for a value that is left out.
std::optional<QString> text_form(const ordered_json& value) {
  // None, given for null and for empty text, makes merge_section leave the name's present value
  // alone. False and 0 are real values and become "False" and "0".
  if (value.is_null()) return std::nullopt;
  QString text;
  if (value.is_string())
    text = QString::fromStdString(value.get<std::string>());
  else if (value.is_number_float())
    text = QString::fromStdString(pyjson::float_repr(value.get<double>()));
  else if (value.is_boolean())
    text = value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
  else
    text = QString::fromStdString(value.dump());
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// The caller must hold the settings lock. Names are merged over what the map already holds, so a
// name left out of the section keeps the value an earlier call gave it and does not fall back to
// the default.
void merge_section(const ordered_json& cfg, const char* key, std::map<QString, QString>& into,
                   std::map<QString, QString> (*defaults)()) {
  const auto it = cfg.find(key);
  if (it == cfg.end() || it->is_null()) return;
  if (!it->is_object()) {
    // Empty text, an empty list, false and zero count as a section left blank: nothing is logged
    // and the settings stay as they are. A text such as "1.00" or a list with entries goes on to
    // the reset below.
    const bool empty = (it->is_string() && it->get<std::string>().empty()) || (it->is_array() && it->empty()) ||
                       (it->is_boolean() && !it->get<bool>()) || (it->is_number() && *it == 0);
    if (empty) return;
    qCWarning(extract_log, "schedule settings '%s' are not a map; the default settings are used", key);
    into = defaults();
    return;
  }
  for (const auto& [name, value] : it->items())
    if (auto text = text_form(value)) into[QString::fromStdString(name)] = *text;
}

// One table row while its continuation lines are gathered.
struct PendingRow {
  std::optional<QDate> date;
  int page = 1;
  QString source;
  QStringList details;
  QStringList ref;
  std::map<QString, QString> raw;
};

QString join_nonempty(const QStringList& parts) {
  QStringList kept;
  for (const QString& part : parts)
    if (!part.isEmpty()) kept.append(part);
  return kept.join(QLatin1Char(' '));
}

// A "new" line opens a row and any other line adds to the row opened last. Lines before the first
// "new" one have no row to join and are dropped, as are summary rows and page junk among the
// continuation lines.
std::vector<PendingRow> group_rows(const std::vector<std::shared_ptr<RowRecord>>& rows, const QStringList& fields) {
  std::vector<PendingRow> pending;
  for (const auto& r : rows) {
    const RowRecord& row = *r;
    if (row.kind == QLatin1String("new")) {
      PendingRow p{row.date, row.page, row.source, {cell(row, "narration")}, {cell(row, "ref")}, {}};
      // Every field gets an entry here, even an empty one, because _build_schedule reads them with
      // at(), which throws on a missing name.
      for (const QString& field : fields) p.raw[field] = cell(row, field.toUtf8().constData());
      pending.push_back(std::move(p));
      continue;
    }
    if (pending.empty() || found(SKIP_ROW, row.text) || found(PAGE_JUNK, row.text)) continue;
    PendingRow& p = pending.back();
    const QString narration = cell(row, "narration");
    p.details.append(narration.isEmpty() ? cell(row, "other") : narration);
    p.ref.append(cell(row, "ref"));
    for (const QString& field : fields) {
      const QString text = cell(row, field.toUtf8().constData());
      // The first printed amount wins: a continuation line fills a blank field but never replaces
      // or extends a filled one.
      if (p.raw[field].isEmpty() && !text.isEmpty()) p.raw[field] = text;
    }
  }
  return pending;
}

ordered_json amount_value(const std::optional<Decimal>& value) {
  return value ? ordered_json(value->to_std_string()) : ordered_json(nullptr);
}

QString text(const Decimal& value) { return value.to_string(); }

// Each check needs all of its amounts, so a missing one skips the check without a message. A
// difference equal to the tolerance passes: with 1.00, principal 800.00 and interest 201.00 are
// accepted against an EMI of 1000.00, while interest 201.01 is not.
QStringList loan_messages(const ordered_json& row, const Decimal& tolerance, std::optional<Decimal>& previous) {
  const auto p = schedule_amount(row, QStringLiteral("principal"));
  const auto i = schedule_amount(row, QStringLiteral("interest"));
  const auto e = schedule_amount(row, QStringLiteral("emi"));
  const auto o = schedule_amount(row, QStringLiteral("outstanding"));
  QStringList messages;
  if (p && i && e && (*p + *i - *e).abs() > tolerance)
    messages.append(QStringLiteral("principal + interest = %1 but EMI = %2").arg(text(*p + *i), text(*e)));
  // With a previous outstanding of 10000.00 and principal 800.00, the row should print 9200.00.
  // Until some row has printed an outstanding there is nothing to compare with.
  if (previous && o && p && (*previous - *p - *o).abs() > tolerance)
    messages.append(QStringLiteral("outstanding should be %1 (previous %2 - principal %3), printed %4")
                        .arg(text(*previous - *p), text(*previous), text(*p), text(*o)));
  // The printed balance is carried on even when it failed the check, so later rows are compared
  // with the page and not with a computed figure.
  if (o) previous = o;
  return messages;
}

// Stops at the first problem, so it gives one message at most. With the default formula, gross
// 1000.00, fee 20.00, gst 3.60 and a blank refund make 976.40, which is then compared with net.
QStringList settlement_messages(const ordered_json& row, const Decimal& tolerance, const QString& formula) {
  const auto gross = schedule_amount(row, QStringLiteral("gross"));
  const auto net = schedule_amount(row, QStringLiteral("net"));
  if (!gross || !net) return {QStringLiteral("gross or net amount missing")};
  const auto result = _formula(formula, row);
  if (!result) return {QStringLiteral("settlement formula '%1' could not be evaluated").arg(formula)};
  if ((*result - *net).abs() > tolerance)
    return {QStringLiteral("%1 = %2 but net settlement = %3").arg(formula, text(*result), text(*net))};
  return {};
}

}  // namespace

namespace SETTLEMENT {
std::map<QString, QString> settings() { return read_settings(&ScheduleSettings::settlement); }
}  // namespace SETTLEMENT

namespace LOAN {
std::map<QString, QString> settings() { return read_settings(&ScheduleSettings::loan); }
}  // namespace LOAN

// Each section is merged while the lock is held, so a reader gets it from before or after the
// merge, never half changed. A configuration that is not a map changes nothing.
void set_schedule_config(const ordered_json& cfg) {
  if (!cfg.is_object()) return;
  ScheduleSettings& s = schedule_settings();
  QMutexLocker locker(&s.lock);
  merge_section(cfg, "settlement", s.settlement, settlement_defaults);
  merge_section(cfg, "loan", s.loan, loan_defaults);
}

std::optional<Decimal> _formula(const QString& expr, const ordered_json& row) {
  // Only lower-case names are matched, hence the toLower() on the expression below.
  static const QRegularExpression token = pyre::compile(QStringLiteral("[a-z_]+|[+-]"));
  Decimal total;
  int sign = 1;
  for (const auto& match : pyre::finditer(token, expr.toLower())) {
    const QString name = match.captured(0);
    if (name == QLatin1String("+") || name == QLatin1String("-")) {
      // The sign is not reset after use: "gross - fee gst" takes away both fee and gst.
      sign = name == QLatin1String("+") ? 1 : -1;
      continue;
    }
    // Only the amounts take part: a formula naming the date or the details
    // cannot be worked out.
    if (!row.contains(name.toStdString()) || !SCHED_NUM.count(name)) return std::nullopt;
    const auto value = schedule_amount(row, name);
    if (value) total += sign > 0 ? *value : -*value;
  }
  return total;
}

void _build_schedule(models::Statement& st, const std::vector<std::shared_ptr<RowRecord>>& rows, const QString& kind) {
  st.kind = kind;
  QStringList fields;
  for (const auto& [name, names] : SCHEDULE_FIELDS)
    if (name == kind) fields = names;
  // Any kind other than "loan" gets the settlement settings and the settlement check.
  const bool loan = kind == QLatin1String("loan");
  const std::map<QString, QString> settings = loan ? LOAN::settings() : SETTLEMENT::settings();
  const QString tolerance_text =
      settings.count(QStringLiteral("tolerance")) ? settings.at(QStringLiteral("tolerance")) : QString();
  // The tolerance is configured text and may not parse; the build then goes on with the default
  // and says so in a warning.
  std::optional<Decimal> tolerance = Decimal::parse(tolerance_text);
  if (!tolerance) {
    tolerance = Decimal::from_text(DEFAULT_TOLERANCE);
    st.warnings.append(QStringLiteral("The %1 check tolerance '%2' is not a number; %3 was used instead.")
                           .arg(kind, tolerance_text, DEFAULT_TOLERANCE));
  }
  const QString formula =
      settings.count(QStringLiteral("formula")) ? settings.at(QStringLiteral("formula")) : QString();

  // Lives outside the loop because loan_messages both reads and updates it for each row.
  std::optional<Decimal> previous_outstanding;
  int failed = 0;
  int number = 0;
  for (const PendingRow& p : group_rows(rows, fields)) {
    ordered_json row = ordered_json::object();
    row["date"] = p.date ? ordered_json(p.date->toString(Qt::ISODate).toStdString()) : ordered_json(nullptr);
    row["details"] = squash(join_nonempty(p.details)).toStdString();
    row["ref"] = join_nonempty(p.ref).trimmed().toStdString();
    row["page"] = p.page;
    row["row"] = ++number;
    // Blank and unreadable amounts are both stored as null. This list keeps them apart, so only an
    // amount that was printed but not parsed is reported as not readable.
    QStringList unreadable;
    for (const QString& field : fields) {
      const QString printed = p.raw.at(field).trimmed();
      std::optional<Decimal> value;
      if (!printed.isEmpty()) {
        // The source is that of the line that opened the row, also for an amount filled in from a
        // continuation line.
        value = parse_utils::parse_amount(printed, p.source == QLatin1String("ocr")).first;
        if (!value) unreadable.append(field);
      }
      row[field.toStdString()] = amount_value(value);
    }
    QStringList messages;
    if (!unreadable.isEmpty()) messages.append(unreadable.join(QStringLiteral(", ")) + QStringLiteral(" not readable"));
    // The checks read the amounts back out of row, so every field must be stored before this
    // point.
    messages +=
        loan ? loan_messages(row, *tolerance, previous_outstanding) : settlement_messages(row, *tolerance, formula);
    // Counts rows, not messages: a loan row failing both checks adds one.
    if (!messages.isEmpty()) ++failed;
    row["check"] = messages.isEmpty() ? std::string("OK") : messages.join(QStringLiteral("; ")).toStdString();
    st.schedule.push_back(std::move(row));
  }

  st.warnings.append(
      QStringLiteral("This is a %1: %2 row(s) read, %3 failed the arithmetic check. It is exported to "
                     "Excel and is not posted to Tally as bank receipts or payments.")
          .arg(loan ? QStringLiteral("loan repayment schedule") : QStringLiteral("payment settlement statement"))
          .arg(st.schedule.size())
          .arg(failed));
}

// A null date, a missing entry and a text that is no real date all come back as none.
std::optional<QDate> schedule_date(const ordered_json& row) {
  const auto it = row.find("date");
  if (it == row.end() || !it->is_string()) return std::nullopt;
  const QDate date = QDate::fromString(QString::fromStdString(it->get<std::string>()), Qt::ISODate);
  return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Expects text, as amount_value writes it; a JSON number gives none.
std::optional<Decimal> schedule_amount(const ordered_json& row, const QString& field) {
  const auto it = row.find(field.toStdString());
  if (it == row.end() || !it->is_string()) return std::nullopt;
  return Decimal::parse(it->get<std::string>());
}

}  // namespace zel::extractor

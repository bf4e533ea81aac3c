/*
 * Finds the statements under a folder and checks each reading against what is recorded beside the
 * statement. A statement can have a JSON file of expected results, which also supplies its
 * password, and a CSV of its printed lines; whatever is not recorded is not compared. A check
 * reads the expectations first, then the statement, and throws at the first mismatch, going from
 * the single lines to the count, the totals, the lines in review and the unread pages. What the
 * statement prints about itself is worked out once and added to the later failure messages as well
 * as to the passing result.
 */
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/selftest/selftest.h"
#include "zel/checks/printed_check.h"
#include "zel/decimal/decimal.h"
#include "zel/errors.h"
#include "zel/pipeline/read.h"
#include "zel/system/file_io.h"

namespace app::selftest {
namespace {

using Json = nlohmann::ordered_json;

// The expected-results file beside a statement: its name with the last
// extension replaced by ".expected.json".
QString expected_path(const QString& statement) {
  // For "april.2026.pdf" this is "april.2026.expected.json". Statements in one folder that differ
  // only in their extension, such as a.pdf and a.csv, share one file.
  const QFileInfo info(statement);
  return info.dir().filePath(info.completeBaseName() + QStringLiteral(".expected.json"));
}

Json read_expected(const QString& statement) {
  const QString path = expected_path(statement);
  // An empty object makes every lookup come back absent, so the statement is read without a
  // password and no expected figure is compared.
  if (!QFileInfo::exists(path)) return Json::object();
  const QByteArray bytes = zel::file_io::read_bytes(path);
  try {
    Json expected = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    return expected.is_object() ? expected : Json::object();
  } catch (const Json::parse_error& error) {
    throw zel::ValueError(QStringLiteral("%1 is not valid JSON: %2")
                              .arg(QDir::toNativeSeparators(path), QString::fromUtf8(error.what())));
  }
}

// The value as the file gives it, for messages.
QString as_given(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return QStringLiteral("None");
  return QString::fromStdString(value.dump());
}

// Fractions are cut off towards zero, so 12.9 gives 12. Text must be a whole number apart from
// surrounding spaces: " 12 " is accepted, "12.5" throws.
long long whole_number(const Json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // The bound stays below the largest long long, about 9.22e18; converting a double beyond that
    // range is undefined, as it is for infinity and NaN.
    if (std::isfinite(number) && std::abs(number) < 9e18) return static_cast<long long>(number);
  } else if (value.is_string()) {
    bool ok = false;
    const long long number = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    if (ok) return number;
  }
  throw zel::ValueError(QStringLiteral("invalid literal for int(): ") + as_given(value));
}

// An amount in quotes is parsed from its own text, whereas a bare fraction has already been
// through a double when it arrives. Null, true, false, lists and objects throw.
zel::Decimal decimal_number(const Json& value) {
  if (value.is_number_integer()) return zel::Decimal(value.get<long long>());
  if (value.is_number_float()) return zel::Decimal::from_double(value.get<double>());
  if (value.is_string()) return zel::Decimal::from_text(QString::fromStdString(value.get<std::string>()));
  throw zel::ValueError(QStringLiteral("conversion to a decimal number is not possible for ") + as_given(value));
}

// Null, empty text and the number 0 all mean that no count was given. The text "0" does not: it is
// compared like any other count.
bool counts_as_absent(const Json& value) {
  return value.is_null() || (value.is_string() && value.get<std::string>().empty()) ||
         (value.is_number() && value.get<double>() == 0);
}

bool in_review(const zel::models::StatementTxn& line) { return line.status == QLatin1String("review"); }

// Why the lines in review are there: each line counted once under every kind
// of error found on it, "low confidence" where none was.
QString review_reasons(const zel::models::Statement& statement) {
  // Holding codes in a set means a line with the same error twice adds one to that code. A line
  // with two different codes adds one to each, so the counts can sum to more than the lines in
  // review.
  std::map<int, std::set<QString>> errors;  // line idx -> codes
  for (const auto& issue : statement.issues)
    if (issue.severity == QLatin1String("error")) errors[issue.row].insert(issue.code);
  std::map<QString, int> counts;
  for (const auto& line : statement.txns) {
    if (!in_review(*line)) continue;
    const auto found = errors.find(line->idx);
    if (found == errors.end()) ++counts[QStringLiteral("low confidence")];
    else
      for (const QString& code : found->second) ++counts[code];
  }
  QStringList parts;
  for (const auto& [reason, count] : counts) parts << QStringLiteral("%1 %2").arg(reason).arg(count);
  return parts.join(QStringLiteral(", "));
}

// The pages that gave no line though they print something, and each figure
// the statement prints about itself against what its lines give; empty when
// there is neither.
QString accounting(const zel::models::Statement& statement) {
  // The result begins with "; " when there is anything to say, so callers append it straight to a
  // finished message: unread pages 3 and 5 give "; pages not accounted for: 3, 5".
  QStringList parts;
  if (!statement.pages_unread.empty()) {
    QStringList pages;
    for (int page : statement.pages_unread) pages << QString::number(page);
    parts << QStringLiteral("pages not accounted for: ") + pages.join(QStringLiteral(", "));
  }
  QStringList figures;
  for (const auto& c : zel::validate::compare_printed(statement))
    figures << (c.agrees ? QStringLiteral("%1 %2 agrees").arg(c.figure, c.printed)
                         : QStringLiteral("%1 %2 differs (lines give %3)").arg(c.figure, c.printed, c.read));
  if (!figures.isEmpty()) parts << QStringLiteral("printed ") + figures.join(QStringLiteral(", "));
  return parts.isEmpty() ? QString() : QStringLiteral("; ") + parts.join(QStringLiteral("; "));
}

QString optional_text(const std::optional<zel::Decimal>& value) {
  return value ? value->to_string() : QStringLiteral("None");
}

}  // namespace

QStringList real_statements(const QString& folder) {
  const QDir root(folder);
  QStringList found;
  // A statement's lines file is a CSV too, but no statement.
  const QStringList kinds{QStringLiteral("*.pdf"), QStringLiteral("*.xls"), QStringLiteral("*.xlsx"),
                          QStringLiteral("*.csv")};
  QDirIterator it(folder, kinds, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // The "*.csv" pattern matches the lines files too, so they are dropped by their ending here.
    if (!path.endsWith(QLatin1String(".lines.csv"), Qt::CaseInsensitive)) found << root.relativeFilePath(path);
  }
  // The directory iterator promises no order. Sorting without regard to case keeps the list steady
  // from run to run.
  std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
    return QDir::toNativeSeparators(a).toLower() < QDir::toNativeSeparators(b).toLower();
  });
  return found;
}

QString one(const QString& folder, const QString& relative) {
  const QString path = QDir(folder).filePath(relative);
  const Json expected = read_expected(path);
  // Tells an absent key, a null pointer, from a key whose value is JSON null. The pointers lead
  // into the expected object, which has to stay unchanged while they are used.
  const auto given = [&](const char* key) -> const Json* {
    const auto found = expected.find(key);
    return found == expected.end() ? nullptr : &*found;
  };

  // A spreadsheet is read with the columns the reader guesses from its
  // headings, as the window first offers them: the self-test cannot ask.
  zel::config::Map cfg = app_config();
  const Json* password = given("password");
  const bool has_password = password && !password->is_null() && !(password->is_string() && password->get<std::string>().empty());
  // Set even when no password is given, so one in the app's config is never tried on these
  // statements. A password written as a bare number, 1234, is used as the text "1234".
  cfg["pdf"]["password"] = has_password ? as_given(*password).toStdString() : std::string();
  const zel::models::Statement statement = zel::pipeline::read_statement(path, cfg, [](const QString&) {});

  const int count = static_cast<int>(statement.txns.size());
  const int review = static_cast<int>(
      std::count_if(statement.txns.begin(), statement.txns.end(), [](const auto& line) { return in_review(*line); }));

  // A reading without lines fails whatever was expected, even where the expected count is 0.
  if (count == 0)
    throw zel::RuntimeError(QStringLiteral("no lines read. Notes: ") + statement.warnings.mid(0, 2).join(QStringLiteral(" | ")));
  const QString report = accounting(statement);

  const QString printed_lines = lines_path(path);
  const bool compared = QFileInfo::exists(printed_lines);
  // Done before the count and totals, so that where a lines file exists the failure names the
  // lines that differ instead of just a wrong sum.
  if (compared)
    if (const QString differ = line_differences(statement, read_printed_lines(printed_lines)); !differ.isEmpty())
      throw zel::RuntimeError(QStringLiteral("%1 lines read; %2").arg(count).arg(differ) + report);

  if (const Json* lines = given("lines"); lines && !counts_as_absent(*lines) && whole_number(*lines) != count)
    throw zel::RuntimeError(QStringLiteral("%1 lines, the statement prints %2 (%3 balance OK). %4")
                                .arg(count)
                                .arg(as_given(*lines))
                                .arg(std::count_if(statement.txns.begin(), statement.txns.end(),
                                                   [](const auto& line) { return line->balance_ok == true; }))
                                .arg(_line_list(statement)) +
                            report);

  const std::pair<const char*, std::optional<zel::Decimal>> figures[] = {
      {"debit", statement.total_debit()}, {"credit", statement.total_credit()}, {"closing", statement.closing_balance}};
  // Unlike the line count, a 0 here is a real expectation: "debit": 0 demands a total of nothing.
  // A figure that is expected but was not read fails and shows as "None".
  for (const auto& [key, reading] : figures) {
    const Json* value = given(key);
    if (!value) continue;
    const zel::Decimal wanted = decimal_number(*value);
    if (!reading || !(*reading == wanted))
      throw zel::RuntimeError(QStringLiteral("total %1 %2, the statement prints %3")
                                  .arg(QString::fromLatin1(key), optional_text(reading), as_given(*value)) +
                              report);
  }

  // The limit itself is allowed: with 2, two lines in review pass and a third fails. Without the
  // key any number passes and is only reported in the result.
  if (const Json* allowed = given("max_review"); allowed && review > whole_number(*allowed))
    throw zel::RuntimeError(QStringLiteral("%1 lines in review (allowed %2; %3). %4")
                                .arg(review)
                                .arg(as_given(*allowed))
                                .arg(review_reasons(statement))
                                .arg(_line_list(statement, true)) +
                            report);

  // A page left unread may hold lines the expected figures do not know of.
  if (!statement.pages_unread.empty())
    throw zel::RuntimeError(QStringLiteral("%1 lines, and %2 page(s) that print something gave none")
                                .arg(count)
                                .arg(statement.pages_unread.size()) +
                            report);

  return (review > 0 ? QStringLiteral("%1 lines, %2 in review").arg(count).arg(review)
                     : QStringLiteral("%1 lines, none in review").arg(count)) +
         (compared ? QStringLiteral(", every line as printed") : QString()) + report;
}

QString _line_list(const zel::models::Statement& statement, bool only_bad, int limit) {
  QStringList entries;
  for (const auto& line : statement.txns) {
    if (only_bad && !in_review(*line)) continue;
    entries << QStringLiteral("%1 p%2 Dr %3 Cr %4 Bal %5 %6")
                   .arg(line->date.toString(QStringLiteral("dd-MM-yyyy")))
                   .arg(line->page)
                   .arg(line->debit.to_string(), line->credit.to_string(), optional_text(line->balance),
                        in_review(*line) ? QStringLiteral("REVIEW") : QStringLiteral("OK"));
  }
  if (entries.size() > limit) {
    // An odd limit gives its extra entry to the end: with a limit of 5 and 9 entries, the first 2
    // and the last 3 are kept around the "...", which is not counted in the limit.
    const int head = limit / 2;
    entries = entries.mid(0, head) + QStringList{QStringLiteral("...")} + entries.mid(entries.size() - (limit - head));
  }
  return QStringLiteral("Lines: ") + entries.join(QStringLiteral(" | "));
}

}  // namespace app::selftest

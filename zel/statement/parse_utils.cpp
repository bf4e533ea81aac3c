#include "zel/statement/parse_utils.h"

#include <algorithm>

#include "zel/errors.h"
#include "zel/pycompat/pyre.h"
#include "zel/system/format_chars.h"

namespace zel::parse_utils {

const std::vector<std::pair<QString, int>> MONTHS = {
    {QStringLiteral("jan"), 1}, {QStringLiteral("feb"), 2},  {QStringLiteral("mar"), 3},
    {QStringLiteral("apr"), 4}, {QStringLiteral("may"), 5},  {QStringLiteral("jun"), 6},
    {QStringLiteral("jul"), 7}, {QStringLiteral("aug"), 8},  {QStringLiteral("sep"), 9},
    {QStringLiteral("oct"), 10}, {QStringLiteral("nov"), 11}, {QStringLiteral("dec"), 12},
    {QStringLiteral("sept"), 9},
};

namespace {

// Compiled at once, so that a shared pattern is only read afterwards, from
// any thread.
QRegularExpression pattern(const QString& text, bool ignore_case = false) {
  QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
  if (ignore_case) options |= QRegularExpression::CaseInsensitiveOption;
  QRegularExpression rx(text, options);
  rx.optimize();
  return rx;
}

}  // namespace

const QRegularExpression DATE_TOKEN =
    pattern(QStringLiteral("^(\\d{1,2}[/\\-.]\\d{1,2}[/\\-.](\\d{4}|\\d{2})|\\d{4}-\\d{1,2}-\\d{1,2}|"
                           "\\d{1,2}[\\s\\-/.]?(jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*"
                           "[\\s\\-/.,]?\\s?(\\d{4}|\\d{2}))"),
            true);

namespace {

// Python's str.strip(): Unicode white space, including the separators
// U+001C..U+001F that QChar::isSpace leaves out.
bool is_space(QChar c) { return c.isSpace() || (c.unicode() >= 0x1c && c.unicode() <= 0x1f); }

bool is_ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }

QString strip(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && is_space(text.at(begin))) ++begin;
  while (end > begin && is_space(text.at(end - 1))) --end;
  return text.mid(begin, end - begin);
}

QString strip_chars(const QString& text, QStringView chars) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && chars.contains(text.at(begin))) ++begin;
  while (end > begin && chars.contains(text.at(end - 1))) --end;
  return text.mid(begin, end - begin);
}

// Every decimal digit of any script (what \d matches) as its ASCII digit;
// other characters stay. Bank texts may carry Devanagari digits.
QString ascii_digits(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const char32_t code : text.toUcs4()) {
    if (QChar::category(code) == QChar::Number_DecimalDigit)
      out += QChar(u'0' + QChar::digitValue(code));
    else
      out += QString::fromUcs4(&code, 1);
  }
  return out;
}

// The decimal digits of a text (any script) as ASCII digits, nothing else.
QString only_digits(const QString& text) {
  QString out;
  for (const char32_t code : text.toUcs4())
    if (QChar::category(code) == QChar::Number_DecimalDigit) out += QChar(u'0' + QChar::digitValue(code));
  return out;
}

// The value of a short captured number; the blank that Tally's day form may
// start with is skipped.
int number(const QString& digits) { return only_digits(digits).toInt(); }

// A date the calendar has, within the years a date can hold.
std::optional<QDate> real_date(int year, int month, int day) {
  if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) return std::nullopt;
  return QDate(year, month, day);
}

// The year rule: below 100 is 20xx.
int _year(const QString& y) {
  const int value = number(y);
  return value < 100 ? value + 2000 : value;
}

std::optional<int> month_number(const QString& name) {
  for (const auto& [abbreviation, month] : MONTHS)
    if (abbreviation == name) return month;
  return std::nullopt;
}

QString normalise(const QString& text) {
  static const QRegularExpression blanks = pattern(QStringLiteral("\\s+"));
  QString s = strip(strip(text).replace(u',', u' '));
  return s.replace(blanks, QStringLiteral(" "));
}

// Six or eight ASCII digits as ddmmyy / ddmmyyyy, only within 2000..2099.
std::optional<QDate> _dmy(const QString& ds) {
  const int day = ds.left(2).toInt();
  const int month = ds.mid(2, 2).toInt();
  int year = ds.mid(4).toInt();
  if (ds.size() == 6) year += 2000;
  if (day < 1 || day > 31 || month < 1 || month > 12 || year < 2000 || year > 2099) return std::nullopt;
  return real_date(year, month, day);
}

// Characters of the longest-block matching (Ratcliff/Obershelp) of a[alo, ahi)
// and b[blo, bhi): the longest common block, earliest in a then in b, and the
// same on both sides of it.
int matched_chars(const QString& a, qsizetype alo, qsizetype ahi, const QString& b, qsizetype blo,
                  qsizetype bhi) {
  qsizetype best_i = alo, best_j = blo, best_size = 0;
  for (qsizetype i = alo; i < ahi; ++i)
    for (qsizetype j = blo; j < bhi; ++j) {
      qsizetype k = 0;
      while (i + k < ahi && j + k < bhi && a.at(i + k) == b.at(j + k)) ++k;
      if (k > best_size) best_i = i, best_j = j, best_size = k;
    }
  if (best_size == 0) return 0;
  return static_cast<int>(best_size) + matched_chars(a, alo, best_i, b, blo, best_j) +
         matched_chars(a, best_i + best_size, ahi, b, best_j + best_size, bhi);
}

double similarity(const QString& a, const QString& b) {
  const qsizetype total = a.size() + b.size();
  return total ? 2.0 * matched_chars(a, 0, a.size(), b, 0, b.size()) / static_cast<double>(total) : 1.0;
}

// The month abbreviations closest to misread letters, at least 0.6 similar:
// the most similar, all of them where several are equally so, the one that
// sorts last first.
std::vector<int> closest_months(const QString& letters) {
  std::vector<std::pair<QString, int>> best;
  double best_score = 0.6;
  for (std::size_t i = 0; i < 12; ++i) {
    const double score = similarity(MONTHS[i].first, letters);
    if (score < best_score) continue;
    if (score > best_score) best.clear();
    best_score = score;
    best.push_back(MONTHS[i]);
  }
  std::sort(best.begin(), best.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<int> out;
  for (const auto& [abbreviation, month] : best) out.push_back(month);
  return out;
}

// The one month whose abbreviation holds the two letters left of a misread
// name ("un": Jun); absent when they fit more than one ("ar": Mar or Apr).
std::optional<int> only_month_with(const QString& letters) {
  std::optional<int> found;
  for (std::size_t i = 0; i < 12; ++i) {
    const auto& [abbreviation, month] = MONTHS[i];
    if (similarity(abbreviation, letters) < 0.8) continue;
    if (found) return std::nullopt;
    found = month;
  }
  return found;
}

// Last resort for OCR dates: separators lost or read as digits, or a month name
// misread. A repair counts only when it leads to exactly one date; a misread
// name as near to two months or more takes the one that sorts last, and the
// others' dates, when asked for, are `tied`.
std::optional<QDate> _ocr_date_repair(const QString& s, std::vector<QDate>* tied = nullptr) {
  static const QRegularExpression letter = pattern(QStringLiteral("[A-Za-z]"));
  static const QRegularExpression spaced = pattern(QStringLiteral(
      "^(\\d{1,2})\\s*[-/.]?\\s*([A-Za-z]{2,4})\\.?\\s*[-/.,]?\\s*(\\d{2}|\\d{4})$"));
  if (!letter.match(s).hasMatch()) {
    const QString digits = only_digits(s);
    if (digits.size() == 6 || digits.size() == 8) return _dmy(digits);
    if (digits.size() != 7 && digits.size() != 9) return std::nullopt;
    std::optional<QDate> found;
    for (const qsizetype position : {2, 4, 5}) {
      const std::optional<QDate> date = _dmy(QString(digits).remove(position, 1));
      if (!date) continue;
      if (found && *found != *date) return std::nullopt;
      found = date;
    }
    return found;
  }
  const QRegularExpressionMatch m = spaced.match(s);
  if (!m.hasMatch()) return std::nullopt;
  // No month's name holds an i, and OCR reads a sans-serif l as the capital I
  // drawn alike ("JuI"), which is as near to Jun as to Jul.
  const QString name = m.captured(2).left(3).toLower().replace(u'i', u'l');
  const std::vector<int> months = name.size() == 2 ? std::vector<int>{} : closest_months(name);
  const std::optional<int> month = name.size() == 2 ? only_month_with(name)
                                   : months.empty() ? std::nullopt
                                                    : std::optional<int>(months.front());
  if (!month) return std::nullopt;
  const int year = _year(m.captured(3)), day = number(m.captured(1));
  const std::optional<QDate> date = real_date(year, *month, day);
  if (tied && date)
    for (std::size_t k = 1; k < months.size(); ++k)
      if (const std::optional<QDate> other = real_date(year, months[k], day)) tied->push_back(*other);
  return date;
}

// The text as parse_date reads it: trimmed, OCR's letter-for-digit slips
// mended where `ocr`, commas and runs of blanks made single blanks.
QString date_text(const QString& text, bool ocr) {
  QString s = format_chars::strip(text);
  if (ocr) s = strip_chars(ocr_fix_date(s), u" .,:;'\"~-_|");
  return normalise(s);
}

// The text in one of the printed forms (day first with figures, year first,
// or with a month's name): the date it gives, none when that is no date;
// absent when the text is in none of them.
std::optional<std::optional<QDate>> printed_date(const QString& s) {
  static const QRegularExpression num_date =
      pattern(QStringLiteral("^(\\d{1,2})[/\\-.](\\d{1,2})[/\\-.](\\d{2}|\\d{4})$"));
  static const QRegularExpression iso_date =
      pattern(QStringLiteral("^(\\d{4})[/\\-.](\\d{1,2})[/\\-.](\\d{1,2})$"));
  static const QRegularExpression txt_date =
      pattern(QStringLiteral("^(\\d{1,2})[\\s\\-/.]?([A-Za-z]{3,4})[\\s\\-/.,]?\\s?(\\d{2}|\\d{4})$"));
  if (const auto m = num_date.match(s); m.hasMatch())
    return std::make_optional(real_date(_year(m.captured(3)), number(m.captured(2)), number(m.captured(1))));
  if (const auto m = iso_date.match(s); m.hasMatch())
    return std::make_optional(real_date(number(m.captured(1)), number(m.captured(2)), number(m.captured(3))));
  if (const auto m = txt_date.match(s); m.hasMatch()) {
    const QString name = m.captured(2).toLower();
    std::optional<int> month = month_number(name.left(4));
    if (!month) month = month_number(name.left(3));
    if (month) return std::make_optional(real_date(_year(m.captured(3)), *month, number(m.captured(1))));
  }
  return std::nullopt;
}

}  // namespace

QString ocr_fix_date(const QString& text) {
  static const QRegularExpression token = pattern(QStringLiteral("[A-Za-z0-9]+"));
  // A day read as one word with its month's name after it ("18Jul"): the
  // letters are the month's, not digits misread.
  static const QRegularExpression day_and_month = pattern(QStringLiteral("^\\d{1,2}([A-Za-z]{3,4})$"));
  // The same with a digit of its day misread as a letter ("O8May"): the
  // day's letters are digits, the month's stay letters.
  static const QRegularExpression misread_day_and_month =
      pattern(QStringLiteral("^([0-9OoIlSBZ]{1,2})([A-Za-z]{3,4})$"));
  const auto as_digits = [](QString word) {
    for (QChar& c : word) {
      switch (c.unicode()) {
        case u'O': case u'o': c = u'0'; break;
        case u'l': case u'I': c = u'1'; break;
        case u'S': c = u'5'; break;
        case u'B': c = u'8'; break;
        case u'Z': c = u'2'; break;
        default: break;
      }
    }
    return word;
  };
  // A date of figures alone whose day or month the engine read wholly as
  // letters ("OI-11-2017"): its place between the separators, beside the
  // other figures, makes every such letter a digit.
  static const QRegularExpression figures_date =
      pattern(QStringLiteral("^[0-9OoIlSBZ]{1,2}([/\\-.])[0-9OoIlSBZ]{1,2}\\1([0-9OoIlSBZ]{2}|[0-9OoIlSBZ]{4})$"));
  if (figures_date.match(text).hasMatch()) {
    const qsizetype digits = std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (2 * digits >= text.size() - 2) return as_digits(text);
  }
  QString out;
  qsizetype last = 0;
  for (auto it = token.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    QString word = m.captured();
    const qsizetype digits = std::count_if(word.cbegin(), word.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const QRegularExpressionMatch joined = day_and_month.match(word);
    const QRegularExpressionMatch misread = misread_day_and_month.match(word);
    if (misread.hasMatch() && digits > 0 && month_number(misread.captured(2).toLower()))
      word = as_digits(misread.captured(1)) + misread.captured(2);
    else if (digits >= std::max<qsizetype>(1, word.size() / 2) &&
             !(joined.hasMatch() && month_number(joined.captured(1).toLower())))
      word = as_digits(word);
    out += word;
    last = m.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

std::optional<QDate> parse_date(const QString& text, bool ocr) {
  if (text.isEmpty()) return std::nullopt;
  const QString s = date_text(text, ocr);
  if (const auto printed = printed_date(s)) return *printed;
  return ocr ? _ocr_date_repair(s) : std::nullopt;
}

std::vector<QDate> tied_month_dates(const QString& text) {
  std::vector<QDate> tied;
  if (text.isEmpty()) return tied;
  const QString s = date_text(text, true);
  if (!printed_date(s)) _ocr_date_repair(s, &tied);
  return tied;
}

std::pair<std::optional<QDate>, QString> find_date_prefix(const QString& text) {
  const QString trimmed = strip(format_chars::strip(text));
  const QRegularExpressionMatch m = DATE_TOKEN.match(trimmed);
  if (!m.hasMatch()) return {std::nullopt, text};
  return {parse_date(m.captured()), strip(trimmed.mid(m.capturedEnd()))};
}

std::optional<QDate> parse_tally_date(const QString& s) {
  // Each form as strptime reads it: the first way the pattern matches from the
  // start must also reach the end of the text.
  struct Form {
    QRegularExpression rx;
    int day_group, month_group, year_group;
    bool named_month;
    bool two_digit_year;
  };
  static const QString start = QStringLiteral("\\A");
  static const QString day = QStringLiteral("(3[01]|[12]\\d|0[1-9]|[1-9]| [1-9])");
  static const QString month = QStringLiteral("(1[0-2]|0[1-9]|[1-9])");
  static const QString month_name = QStringLiteral("(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)");
  static const QString year4 = QStringLiteral("(\\d\\d\\d\\d)");
  static const QString year2 = QStringLiteral("(\\d\\d)");
  static const std::vector<Form> forms = {
      {pattern(start + year4 + month + day, true), 3, 2, 1, false, false},
      {pattern(start + day + u'-' + month_name + u'-' + year4, true), 1, 2, 3, true, false},
      {pattern(start + day + u'-' + month_name + u'-' + year2, true), 1, 2, 3, true, true},
      {pattern(start + day + u'/' + month + u'/' + year4, true), 1, 2, 3, false, false},
      {pattern(start + day + u'-' + month + u'-' + year4, true), 1, 2, 3, false, false},
  };
  const QString text = strip(s);
  if (text.isEmpty()) return std::nullopt;
  for (const Form& form : forms) {
    const QRegularExpressionMatch hit = form.rx.match(text);
    if (!hit.hasMatch() || hit.capturedEnd() != text.size()) continue;
    const QString month_text = hit.captured(form.month_group);
    // Caseless matching lets a look-alike letter (the long s) through; such a
    // name is no month.
    const std::optional<int> month_value =
        form.named_month ? month_number(month_text.toLower()) : number(month_text);
    if (!month_value) continue;
    int year_value = number(hit.captured(form.year_group));
    if (form.two_digit_year) year_value += year_value <= 68 ? 2000 : 1900;
    if (const auto date = real_date(year_value, *month_value, number(hit.captured(form.day_group)))) return date;
  }
  return parse_date(text);
}

QString fmt_tally_date(const QDate& d) {
  return QStringLiteral("%1%2%3")
      .arg(d.year(), 4, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'));
}

AmountResult parse_amount(const QString& text, bool ocr) {
  static const QRegularExpression ocr_lead = pattern(QStringLiteral("^[^\\d(\\-]+"));
  static const QRegularExpression ocr_tail = pattern(QStringLiteral("[^\\dA-Za-z)]+$"));
  static const QRegularExpression ocr_neighbour = pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("([\\d,]*\\d\\.\\d{2}\\s*(?:dr|cr)?\\.?)\\s+\\d{1,3}")), true);
  static const QRegularExpression ocr_colon = pattern(QStringLiteral("(\\d)[:;](\\d{2})(?=\\s*(?:dr|cr)?$)"), true);
  static const QRegularExpression ocr_space = pattern(QStringLiteral("(\\d)\\s+(\\d{2})(?=\\s*(?:dr|cr)?$)"), true);
  static const QRegularExpression mark_rx =
      pattern(QStringLiteral("(?<![A-Za-z])(?:(dr|cr)\\.?|\\(\\s*(dr|cr)\\.?\\s*\\))$"), true);
  // A sign printed apart from the number or before the rupee sign ("+1.00", "- ₹800.00").
  static const QRegularExpression sign_rx = pattern(QStringLiteral("^([+\\-])\\s*(?=(?:rs\\.?|inr|₹)?\\s*[\\d.])"), true);
  static const QRegularExpression currency = pattern(QStringLiteral("^(rs\\.?|inr|₹)\\s*"), true);
  static const QRegularExpression bare_point = pattern(QStringLiteral("^([(\\-]?)\\.(\\d{1,2})\\)?$"));
  static const QRegularExpression AMT = pattern(QStringLiteral("^\\(?-?[\\d,]*\\d(\\.\\d{1,2})?\\)?$"));
  static const QStringList nil_texts = {QStringLiteral("—"), QStringLiteral("NIL"), QStringLiteral("nil"),
                                        QStringLiteral("-"), QStringLiteral("--"), QStringLiteral("0"),
                                        QStringLiteral("0.00")};
  const Decimal zero = Decimal().quantize(-2);

  QString s = strip(format_chars::strip(text));
  if (s.isEmpty()) return {std::nullopt, {}};
  if (nil_texts.contains(s)) {
    if (s == u"0" || s == u"0.00") return {zero, {}};
    return {std::nullopt, {}};
  }
  QString mark;
  if (ocr) {
    s.remove(ocr_lead);
    s.remove(ocr_tail);
    if (const auto m = ocr_neighbour.match(s); m.hasMatch()) s = m.captured(1);
    s.replace(ocr_colon, QStringLiteral("\\1.\\2"));
    s.replace(ocr_space, QStringLiteral("\\1.\\2"));
  }
  // Most cells hold a bare number: each pattern below runs only where the
  // character it must start or end with is there (a match per pattern per
  // cell would cost more than the rest of the reading of the cell).
  const auto last_is = [&s](QStringView chars) {
    const QStringView text = pyre::before_final_newline(s);
    return !text.isEmpty() && chars.contains(text.back());
  };
  if (last_is(u"rR.)")) {
    if (const auto m = mark_rx.match(s); m.hasMatch()) {
      mark = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toUpper();
      s = strip(s.left(m.capturedStart()));
    }
  }
  QString sign;
  if (!ocr && (s.startsWith(u'+') || s.startsWith(u'-'))) {
    if (const auto m = sign_rx.match(s); m.hasMatch()) {
      sign = m.captured(1);
      s = s.mid(m.capturedEnd());
    }
  }
  if (!s.isEmpty() && !is_ascii_digit(s.front())) s.remove(currency);
  s.removeIf(is_space);  // a no-break or thin space groups digits as a blank does
  if (ocr) {
    for (QChar& c : s) {
      switch (c.unicode()) {
        case u'O': case u'o': c = u'0'; break;
        case u'l': case u'I': c = u'1'; break;
        case u'S': c = u'5'; break;
        case u'B': c = u'8'; break;
        default: break;
      }
    }
  }
  const bool point_first = s.startsWith(u'.') || (s.size() > 1 && s[1] == u'.' && (s[0] == u'(' || s[0] == u'-'));
  if (const auto m = point_first ? bare_point.match(s) : QRegularExpressionMatch(); m.hasMatch())
    s = m.captured(1) + QStringLiteral("0.") + m.captured(2) + (s.endsWith(u')') ? QStringLiteral(")") : QString());
  if (!AMT.match(s).hasMatch()) return {std::nullopt, mark};

  const bool negative = s.startsWith(u'(') || s.startsWith(u'-');
  s = strip_chars(s, u"()");
  while (s.startsWith(u'-')) s.remove(0, 1);
  s = ascii_digits(s.remove(u','));

  // 26 integer digits plus two places is all that 28 significant digits hold.
  const qsizetype point = s.indexOf(u'.');
  QString whole = point < 0 ? s : s.left(point);
  while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
  if (whole.size() > 26) return {std::nullopt, mark};
  std::optional<Decimal> amount;
  try {
    amount = Decimal::parse(QString(whole + (point < 0 ? QString() : s.mid(point))));
    if (amount) amount = amount->quantize(-2);
  } catch (const zel::Error&) {
    amount.reset();
  }
  if (!amount) return {std::nullopt, mark};
  if ((negative || sign == u"-") && mark.isEmpty()) mark = QStringLiteral("DR");
  if (sign == u"+" && mark.isEmpty()) mark = QStringLiteral("CR");
  return {*amount, mark};
}

bool looks_like_amount(const QString& text) {
  return parse_amount(text).first.has_value() && (text.contains(u'.') || text.contains(u','));
}

std::set<QString> extract_refs(const QString& text) {
  static const std::vector<QRegularExpression> REF_PATTERNS = {
      pattern(QStringLiteral("\\b(?:CHQ|CHEQUE|CHQ\\.?NO|CHEQUE\\s*NO)[\\s:.\\-/]*([0-9]{6})\\b"), true),
      pattern(QStringLiteral("\\b(?:UTR|RRN|REF)[\\s:.\\-/#]*([A-Z0-9]{8,22})\\b"), true),
      pattern(QStringLiteral("\\b((?:[A-Z]{4})[RN0-9][0-9A-Z]{10,18})\\b")),
      pattern(QStringLiteral("\\bUPI[/\\-]([0-9]{12})\\b"), true),
      pattern(QStringLiteral("\\bIMPS[/\\-]?(?:P2A|P2P)?[/\\-]?([0-9]{12})\\b"), true),
  };
  static const std::vector<QRegularExpression> bare_numbers = {
      pattern(QStringLiteral("\\b(\\d{6})\\b")),
      pattern(QStringLiteral("\\b(\\d{12})\\b")),
  };
  std::set<QString> refs;
  if (text.isEmpty()) return refs;
  for (const QRegularExpression& rx : REF_PATTERNS)
    for (auto it = rx.globalMatch(text); it.hasNext();) refs.insert(it.next().captured(1).toUpper());
  for (const QRegularExpression& rx : bare_numbers)
    for (auto it = rx.globalMatch(text); it.hasNext();) refs.insert(it.next().captured(1));
  return refs;
}

std::set<QString> norm_words(const QString& text) {
  static const QRegularExpression word = pattern(QStringLiteral("[a-z]{3,}"));
  static const std::set<QString> stop_words = {
      QStringLiteral("and"),     QStringLiteral("bank"),     QStringLiteral("cheque"), QStringLiteral("chq"),
      QStringLiteral("from"),    QStringLiteral("fund"),     QStringLiteral("funds"),  QStringLiteral("imps"),
      QStringLiteral("inb"),     QStringLiteral("limited"),  QStringLiteral("ltd"),    QStringLiteral("mob"),
      QStringLiteral("neft"),    QStringLiteral("paid"),     QStringLiteral("payment"), QStringLiteral("private"),
      QStringLiteral("pvt"),     QStringLiteral("received"), QStringLiteral("ref"),    QStringLiteral("rtgs"),
      QStringLiteral("the"),     QStringLiteral("transfer"), QStringLiteral("trf"),    QStringLiteral("upi"),
  };
  std::set<QString> words;
  for (auto it = word.globalMatch(text.toLower()); it.hasNext();) {
    QString w = it.next().captured();
    if (!stop_words.count(w)) words.insert(std::move(w));
  }
  return words;
}

}  // namespace zel::parse_utils

/*
 * Runs Python-style regular expressions on Qt's PCRE2 engine. compile rewrites the syntax that
 * differs and maps the flags; the matching functions then take the resulting expression. An
 * invalid expression raises nothing here: matching finds nothing and substitution returns the text
 * unchanged. Replacement templates are parsed into pieces before any matching, and errors in them
 * do throw ValueError. The one piece of shared state is the cache of end-anchored expressions
 * behind fullmatch, guarded by a mutex.
 */
#include "zel/pycompat/pyre.h"

#include "zel/errors.h"

#include <QRegularExpressionMatchIterator>

#include <algorithm>
#include <map>
#include <mutex>

namespace zel::pyre {

namespace {

bool is_hex(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// ASCII digits alone count, so digits of other scripts can't form a group number or a quantifier.
bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// The length check comes first, so a run cut off by the end of the pattern is refused without
// reading past it.
bool hex_run(const QString& p, qsizetype from, qsizetype length) {
  if (from + length > p.size()) return false;
  for (qsizetype i = from; i < from + length; ++i)
    if (!is_hex(p[i])) return false;
  return true;
}

// Length of a "{,n}" quantifier starting at p[i] ('{'), or 0 when there is none.
qsizetype upper_only_quantifier(const QString& p, qsizetype i) {
  // "{,5}" gives 4, counting both braces; "{,}" gives 0, since a digit must follow the comma.
  if (i + 2 >= p.size() || p[i + 1] != u',' || !is_digit(p[i + 2])) return 0;
  qsizetype j = i + 2;
  while (j < p.size() && is_digit(p[j])) ++j;
  return (j < p.size() && p[j] == u'}') ? j - i + 1 : 0;
}

QRegularExpression::PatternOptions options_for(Flags flags) {
  // Makes \w, \d and \b follow Unicode, as Python does for str patterns.
  QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
  if (flags & IGNORECASE) options |= QRegularExpression::CaseInsensitiveOption;
  if (flags & MULTILINE) options |= QRegularExpression::MultilineOption;
  if (flags & DOTALL) options |= QRegularExpression::DotMatchesEverythingOption;
  if (flags & VERBOSE) options |= QRegularExpression::ExtendedPatternSyntaxOption;
  return options;
}

std::optional<QRegularExpressionMatch> found(QRegularExpressionMatch m) {
  // A match that ran into PCRE2's match limit is invalid and has no match.
  if (!m.hasMatch()) return std::nullopt;
  return m;
}

// One piece of a parsed replacement template: literal text, or a group.
struct Piece {
  QString literal;
  // Negative marks literal text; 0 is the whole match.
  int group = -1;
};

int group_index(const QRegularExpression& re, const QString& name) {
  bool numeric = !name.isEmpty();
  for (QChar c : name) numeric = numeric && is_digit(c);
  if (numeric) {
    bool ok = false;
    const int index = name.toInt(&ok);
    // toInt fails on a number too large for int, which is reported like a group that doesn't
    // exist. Index 0 is accepted.
    if (!ok || index > re.captureCount())
      throw ValueError(QStringLiteral("invalid group reference ") + name);
    return index;
  }
  const int index = re.namedCaptureGroups().indexOf(name);
  // The list holds an empty name for index 0, the whole match, and indexOf gives -1 for an unknown
  // name, so a real named group starts at 1.
  if (index <= 0) throw ValueError(QStringLiteral("unknown group name '%1'").arg(name));
  return index;
}

// Python's replacement-template grammar (sre_parse.parse_template).
std::vector<Piece> parse_template(const QRegularExpression& re, const QString& repl) {
  std::vector<Piece> pieces;
  QString literal;
  // Stores the literal gathered so far before the group, which keeps the pieces in output order.
  auto add_group = [&](int index) {
    if (index > re.captureCount())
      throw ValueError(QStringLiteral("invalid group reference %1").arg(index));
    pieces.push_back({literal, -1});
    literal.clear();
    pieces.push_back({QString(), index});
  };
  const qsizetype n = repl.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = repl[i++];
    if (c != u'\\') {
      literal += c;
      continue;
    }
    if (i >= n) throw ValueError(QStringLiteral("bad escape (end of pattern)"));
    const QChar e = repl[i++];
    if (e == u'g') {
      if (i >= n || repl[i] != u'<') throw ValueError(QStringLiteral("missing <"));
      const qsizetype close = repl.indexOf(u'>', i + 1);
      if (close < 0) throw ValueError(QStringLiteral("missing >, unterminated name"));
      const QString name = repl.mid(i + 1, close - i - 1);
      if (name.isEmpty()) throw ValueError(QStringLiteral("missing group name"));
      add_group(group_index(re, name));
      i = close + 1;
    } else if (e == u'0') {
      int value = 0;
      // Takes at most two more octal digits: \012 gives 10, a line feed.
      for (int k = 0; k < 2 && i < n && repl[i] >= u'0' && repl[i] <= u'7'; ++k)
        value = value * 8 + (repl[i++].unicode() - u'0');
      literal += QChar(char16_t(value & 0xff));
    } else if (is_digit(e)) {
      int value = e.unicode() - u'0';
      if (i < n && is_digit(repl[i])) {
        const QChar second = repl[i++];
        // Three octal digits make a character, not a group: \101 is 65, the letter A. With fewer,
        // as in \18, the digits are a group number.
        if (e <= u'7' && second <= u'7' && i < n && repl[i] >= u'0' && repl[i] <= u'7') {
          const int octal = (e.unicode() - u'0') * 64 + (second.unicode() - u'0') * 8 + (repl[i++].unicode() - u'0');
          if (octal > 0377) throw ValueError(QStringLiteral("octal escape value outside of range 0-0o377"));
          literal += QChar(char16_t(octal));
          continue;
        }
        value = value * 10 + (second.unicode() - u'0');
      }
      add_group(value);
    } else {
      switch (e.unicode()) {
        case u'a': literal += QChar(u'\a'); break;
        case u'b': literal += QChar(u'\b'); break;
        case u'f': literal += QChar(u'\f'); break;
        case u'n': literal += QChar(u'\n'); break;
        case u'r': literal += QChar(u'\r'); break;
        case u't': literal += QChar(u'\t'); break;
        case u'v': literal += QChar(u'\v'); break;
        case u'\\': literal += QChar(u'\\'); break;
        default:
          // An unknown letter escape is an error, while \. keeps both its characters.
          if ((e >= u'a' && e <= u'z') || (e >= u'A' && e <= u'Z'))
            throw ValueError(QStringLiteral("bad escape \\") + e);
          literal += c;  // Python keeps unknown non-letter escapes as written
          literal += e;
      }
    }
  }
  pieces.push_back({literal, -1});
  return pieces;
}

// re required to end where the text ends. The patterns of the program are
// few and fixed, so each is built and compiled once; past a generous number
// (patterns from settings) they are built for the call.
QRegularExpression ended(const QRegularExpression& re) {
  constexpr std::size_t KEPT = 512;
  static std::mutex mutex;
  static std::map<std::pair<QString, int>, QRegularExpression> built;
  // The options belong to the key because the same pattern matches differently under other flags.
  const std::pair<QString, int> key{re.pattern(), int(re.patternOptions().toInt())};
  // Held during compilation too, so two threads can't build the same entry at once; the static map
  // must not be touched without it.
  std::lock_guard<std::mutex> lock(mutex);
  if (const auto it = built.find(key); it != built.end()) return it->second;
  QString body = re.pattern();
  // In extended syntax a pattern may end in a # comment, which would swallow the closing
  // parenthesis; the line break ends it.
  if (re.patternOptions() & QRegularExpression::ExtendedPatternSyntaxOption) body += u'\n';
  // The group makes \z apply to every alternative, and being non-capturing it leaves the group
  // numbers unchanged.
  QRegularExpression whole(QStringLiteral("(?:") + body + QStringLiteral(")\\z"), re.patternOptions());
  whole.optimize();
  if (built.size() < KEPT) built.emplace(key, whole);
  return whole;
}

}  // namespace

// Copies the pattern in one pass, rewriting the constructs PCRE2 spells differently. It checks no
// syntax: anything it doesn't recognise is copied as it stands, and errors surface when the result
// is compiled.
QString translate(const QString& pattern) {
  QString out;
  out.reserve(pattern.size() + 8);
  const qsizetype n = pattern.size();
  bool in_class = false;
  bool class_start = false;  // a ']' here is a literal member of the class
  qsizetype i = 0;
  while (i < n) {
    const QChar c = pattern[i];
    if (c == u'\\' && i + 1 < n) {
      const QChar e = pattern[i + 1];
      // In PCRE2, \Z also matches before a final line break; Python's matches at the very end
      // alone, which is \z.
      if (e == u'Z' && !in_class) {
        out += QStringLiteral("\\z");
        i += 2;
      } else if (e == u'u' && hex_run(pattern, i + 2, 4)) {
        out += QStringLiteral("\\x{") + pattern.mid(i + 2, 4) + u'}';
        i += 6;
      } else if (e == u'U' && hex_run(pattern, i + 2, 8)) {
        out += QStringLiteral("\\x{") + pattern.mid(i + 2, 8) + u'}';
        i += 10;
      } else {
        // Both characters are copied together, so an escaped bracket such as \[ or \] never opens
        // or closes a class.
        out += c;
        out += e;
        i += 2;
      }
      class_start = false;
      continue;
    }
    if (in_class) {
      if (c == u']' && !class_start) in_class = false;
      class_start = false;
      out += c;
      ++i;
      continue;
    }
    if (c == u'[') {
      in_class = true;
      class_start = true;
      out += c;
      ++i;
      // class_start stays set after the ^, so the first ] in [^]a] is still a member.
      if (i < n && pattern[i] == u'^') out += pattern[i++];
      continue;
    }
    const QStringView rest = QStringView(pattern).sliced(i);
    if (rest.startsWith(u"(?P<")) {
      // Just the opening is rewritten; the name and its > are copied by the following rounds.
      out += QStringLiteral("(?<");
      i += 4;
      continue;
    }
    if (rest.startsWith(u"(?P=")) {
      const qsizetype close = pattern.indexOf(u')', i + 4);
      if (close > 0) {
        out += QStringLiteral("\\k<") + pattern.mid(i + 4, close - i - 4) + u'>';
        i = close + 1;
        continue;
      }
    }
    if (c == u'{') {
      if (const qsizetype length = upper_only_quantifier(pattern, i)) {
        // "{,5}" becomes "{0,5}"; the copied part starts at the comma.
        out += QStringLiteral("{0") + pattern.mid(i + 1, length - 1);
        i += length;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// A bad pattern doesn't throw; the caller can ask the returned object with isValid.
QRegularExpression compile(const QString& pattern, Flags flags) {
  QRegularExpression re(translate(pattern), options_for(flags));
  re.optimize();
  return re;
}

QString escape(const QString& text) {
  // Includes whitespace and #, so escaped text also keeps its meaning in a verbose pattern.
  static const QString SPECIAL = QStringLiteral("()[]{}?*+-|^$\\.&~# \t\n\r\v\f");
  QString out;
  out.reserve(text.size() * 2);
  for (const QChar c : text) {
    if (SPECIAL.contains(c)) out += u'\\';
    out += c;
  }
  return out;
}

// Anchored at pos, not at the start of the text; a lookbehind can still see what comes before pos.
// A pos outside the text is moved to its nearest end.
std::optional<QRegularExpressionMatch> match(const QRegularExpression& re, const QString& text, qsizetype pos) {
  if (!re.isValid()) return std::nullopt;
  pos = std::clamp<qsizetype>(pos, 0, text.size());
  return found(re.match(text, pos, QRegularExpression::NormalMatch,
                        QRegularExpression::AnchorAtOffsetMatchOption));
}

std::optional<QRegularExpressionMatch> fullmatch(const QRegularExpression& re, const QString& text) {
  // The ordinary match is tried first, as it often settles the matter without the second
  // expression. For a|ab on "ab" it ends at 1, so the anchored form is needed.
  auto first = match(re, text);
  if (!first || first->capturedEnd() == text.size()) return first;
  // The first match at the start is shorter than the text; another way through
  // the pattern (a later alternative, a longer repeat) may still cover it all.
  return match(ended(re), text);
}

std::optional<QRegularExpressionMatch> search(const QRegularExpression& re, const QString& text, qsizetype pos) {
  if (!re.isValid()) return std::nullopt;
  pos = std::clamp<qsizetype>(pos, 0, text.size());
  return found(re.match(text, pos));
}

std::vector<QRegularExpressionMatch> finditer(const QRegularExpression& re, const QString& text) {
  std::vector<QRegularExpressionMatch> matches;
  if (!re.isValid()) return matches;
  // The iterator moves on after an empty match, so a pattern such as x* can't loop forever.
  QRegularExpressionMatchIterator it = re.globalMatch(text);
  while (it.hasNext()) {
    QRegularExpressionMatch m = it.next();
    if (!m.hasMatch()) break;
    matches.push_back(std::move(m));
  }
  return matches;
}

// A count of zero or less replaces every match. The replacer's result is inserted as it is, with
// no template escapes read.
QString sub(const QRegularExpression& re, const Replacer& repl, const QString& text, int count) {
  if (!re.isValid()) return text;
  QString out;
  qsizetype last = 0;
  int done = 0;
  QRegularExpressionMatchIterator it = re.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    if (!m.hasMatch()) break;
    // Copies the text between the previous match and this one; last then moves past the match.
    out += QStringView(text).mid(last, m.capturedStart() - last);
    out += repl(m);
    last = m.capturedEnd();
    if (count > 0 && ++done == count) break;
  }
  out += QStringView(text).mid(last);
  return out;
}

QString sub(const QRegularExpression& re, const QString& repl, const QString& text, int count) {
  if (!re.isValid()) return text;
  // Parsed once for all matches, so a bad template throws even when nothing matches. The validity
  // check comes first because group numbers are checked against re.
  const std::vector<Piece> pieces = parse_template(re, repl);
  return sub(
      re,
      [&pieces](const QRegularExpressionMatch& m) {
        QString out;
        // A group that took no part in the match gives an empty string.
        for (const Piece& piece : pieces) out += piece.group < 0 ? piece.literal : m.captured(piece.group);
        return out;
      },
      text, count);
}

}  // namespace zel::pyre

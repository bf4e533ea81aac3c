#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace zel::tally {

// Makes a value safe inside Tally XML, in element text and attribute values:
// & < > " ' become &amp; &lt; &gt; &quot; &#x27;. Nothing else changes.
QString esc(const std::optional<QString>& s);
inline QString esc(const QString& s) { return esc(std::optional<QString>(s)); }

// Removes what TallyPrime sometimes emits and XML readers reject: numeric
// references to control characters (other than tab, LF, CR), then the raw
// control characters themselves. Every other reference stays as written.
// Returns the very same text (no copy) when there is nothing to remove; a text
// handed over with std::move is cleaned in place when nothing else shares it.
QString sanitize(const QString& xml_text);
QString sanitize(QString&& xml_text);

// The first `n` characters of `text`, counted as Unicode characters: a
// character outside the basic plane is kept or dropped whole, never cut in two.
QString first_chars(const QString& text, qsizetype n);

// The reply to an "Import Data" request.
struct ImportResult {
  long long created = 0;
  long long altered = 0;
  long long deleted = 0;
  long long ignored = 0;
  long long errors = 0;  // ERRORS when not 0, else the number of messages
  long long exceptions = 0;
  QStringList messages;  // LINEERROR texts, references decoded
  QString raw;           // the first 2000 characters of the reply
  QString status;        // the STATUS of the reply's envelope; empty when it has none

  // Tally's envelope says the request failed (a STATUS other than 1),
  // whatever its counters say.
  bool refused() const { return !status.isEmpty() && status != u"1"; }

  bool operator==(const ImportResult&) const = default;
};

ImportResult parse_import_response(const QString& resp);

// The STATUS in the HEADER of a reply's envelope (before its BODY), trimmed;
// empty when it has none.
QString header_status(QStringView reply);

}  // namespace zel::tally

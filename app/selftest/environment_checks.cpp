/*
 * Checks the surroundings the program runs in: the form of its version text, where its error
 * output goes, the config it loads and the Tally address it would call. Each check returns a short
 * detail for the report when it passes and throws when it fails, and none depends on another
 * having run first. The config check does the most work: it reads the shipped config.yaml and the
 * config the app really uses, then compares the two.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/installation/paths.h"
#include "app/selftest/selftest.h"
#include "zel/errors.h"
#include "zel/pycompat/yaml.h"
#include "zel/system/file_io.h"
#include "zel/system/version.h"
#include "zel/tally/endpoint.h"

namespace app::selftest {
namespace {

// A missing key, or a map that is not an object, gives one shared null value, so lookups can be
// chained: "ocr" under a config without "pdf" comes out null and nothing throws. Otherwise the
// reference points into the map passed in, which must outlive it.
const zel::config::Map& member(const zel::config::Map& map, const char* key) {
  static const zel::config::Map none;
  if (!map.is_object()) return none;
  const auto found = map.find(key);
  return found == map.end() ? none : *found;
}

QString scalar_text(const zel::config::Map& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return QStringLiteral("None");
  return QString::fromStdString(value.dump());
}

}  // namespace

QString version() { return version_of(QString::fromLatin1(zel::version::VERSION)); }

QString version_of(const QString& text) {
  // Three groups of two digits are required: "01.02.03" passes, "1.2.3" throws.
  static const QRegularExpression form(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{2}$"));
  if (!form.match(text).hasMatch()) throw zel::RuntimeError(QStringLiteral("bad version ") + text);
  return QStringLiteral("Korvane version %1 (%2)")
      .arg(text, paths::FROZEN ? QStringLiteral("built exe") : QStringLiteral("source run"));
}

QString streams() {
  if (!paths::has_std_stream(stderr) || !paths::has_std_stream(stdout))
    throw zel::RuntimeError(
        QStringLiteral("error output goes nowhere - an error in a background job would crash the app"));
  return QStringLiteral("error output -> ") + QDir::toNativeSeparators(paths::error_output_name());
}

QString config_check() {
  const QString shipped = paths::shipped_config();
  if (!QFileInfo(shipped).isFile())
    throw zel::RuntimeError(QStringLiteral("config.yaml is missing next to the program (%1)")
                                .arg(QDir::toNativeSeparators(shipped)));
  zel::config::Map shipped_map = zel::yaml::parse(zel::file_io::read_bytes(shipped), shipped);
  if (shipped_map.is_null()) shipped_map = zel::config::Map::object();

  const zel::config::Checked checked = checked_app_config();
  // Told as the window tells it: what of the files could not be used.
  if (!checked.problems.isEmpty()) throw zel::RuntimeError(checked.problems.join(QStringLiteral(" | ")));
  const zel::config::Map& cfg = checked.cfg;
  const zel::config::Map& pdf = member(cfg, "pdf");
  // A config without pdf.ocr gives the text "None" here and passes.
  if (scalar_text(member(pdf, "ocr")) == u"never")
    throw zel::RuntimeError(
        QStringLiteral("the config.yaml the app uses has pdf.ocr = never - scanned PDFs would show no lines"));

  QStringList missing;
  const zel::config::Map& shipped_aliases = member(shipped_map, "header_aliases");
  const zel::config::Map& loaded_aliases = member(cfg, "header_aliases");
  if (shipped_aliases.is_object()) {
    // The comparison runs one way only: words the loaded config has beyond the shipped ones are
    // not reported.
    for (const auto& [heading, words] : shipped_aliases.items()) {
      if (!words.is_array()) continue;
      const zel::config::Map& used = member(loaded_aliases, heading.c_str());
      for (const auto& word : words) {
        // If the loaded heading is absent or not a list, all its shipped words count as missing.
        const bool present = used.is_array() && std::find(used.begin(), used.end(), word) != used.end();
        if (!present) missing << scalar_text(word);
      }
    }
  }
  if (!missing.isEmpty()) {
    QStringList quoted;
    for (const QString& word : missing.mid(0, 5)) quoted << u'\'' + word + u'\'';
    throw zel::RuntimeError(QStringLiteral("heading words of this version missing from the app's config: [%1]")
                                .arg(quoted.join(QStringLiteral(", "))));
  }
  return QStringLiteral("shipped %1 -> used %2 (ocr %3, dpi %4)")
      .arg(QDir::toNativeSeparators(shipped), QDir::toNativeSeparators(paths::config_path()),
           scalar_text(member(pdf, "ocr")), scalar_text(member(pdf, "dpi")));
}

QString tally() {
  const QString address = zel::endpoint::local_url();
  if (address != u"http://localhost:9000")
    throw zel::RuntimeError(QStringLiteral("Tally address is %1, the exe must use localhost:9000").arg(address));
  return address;
}

}  // namespace app::selftest

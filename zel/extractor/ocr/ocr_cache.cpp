/*
 * Keeps the words and rules read from a statement page in a JSON file, so that a later read with
 * the same settings can take them from disk. The file's name carries everything the result depends
 * on here: the statement file's identity, the page, the reading settings and the engine. A changed
 * statement or setting therefore leads to another name, and the old entry stays until the clean-up
 * finds it too old. Reading is strict: an entry that does not have the expected form counts as
 * absent.
 */
#include "zel/extractor/ocr/ocr_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "zel/errors.h"
#include "zel/pycompat/pyjson.h"

namespace zel::extractor {

namespace {

constexpr qint64 SECONDS_PER_DAY = 86400;

// Modification time in whole nanoseconds since 1970 UTC.
qint64 mtime_ns(const std::filesystem::path& path) {
  // The file clock's own epoch differs between platforms, so the time is moved to the system clock
  // first; _cache_cleanup compares it with seconds since 1970.
  const auto t = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path));
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

QString _cache_key(const QString& pdf_path) {
  const QFileInfo info(pdf_path);
  // Links are resolved, so two paths to one file share their entries. The result is empty when the
  // file does not exist.
  const QString resolved = info.canonicalFilePath();
  if (resolved.isEmpty()) throw FileNotFoundError(QStringLiteral("No such file: '%1'").arg(pdf_path));
  qint64 size = 0, ns = 0;
  try {
    const std::filesystem::path p = QFile::encodeName(resolved).toStdString();
    size = qint64(std::filesystem::file_size(p));
    ns = mtime_ns(p);
  } catch (const std::filesystem::filesystem_error& e) {
    // The file can vanish or become unreadable after its path was resolved; callers then get the
    // reader's own error type instead of the library's.
    throw OSError(QStringLiteral("cannot examine %1: %2").arg(pdf_path, QString::fromLocal8Bit(e.what())));
  }
  const QByteArray material = (QDir::toNativeSeparators(resolved) + QLatin1Char('|') + QString::number(size) +
                               QLatin1Char('|') + QString::number(ns))
                                  .toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(material, QCryptographicHash::Sha1).toHex().left(16));
}

std::optional<QString> _cache_path(const QString& pdf_path, int pno, int dpi, int med, const QString& lang) {
  const std::optional<QString> folder = OCR_CACHE::dir();
  // Checked before the key is made, so without a cache folder the statement file is not examined
  // and cannot cause an error here.
  if (!folder || folder->isEmpty()) return std::nullopt;
  const QString key = _cache_key(pdf_path);
  // Page 2 at 300 dpi with med 3 in eng gives a name that starts with the key and goes on
  // "_p2_300_3_eng_". The last two values are filled in by one call, so a percent sign in the
  // first is not taken for a place to fill.
  const QString name = QStringLiteral("%1_p%2_%3_%4_%5_%6_v%7_%8.json")
                           .arg(key)
                           .arg(pno)
                           .arg(dpi)
                           .arg(med)
                           .arg(_checked_lang(lang))
                           .arg(OCR_PSM)
                           .arg(OCR_ENGINE_VERSION, _engine_tag(tesseract_version()));
  return QDir(*folder).filePath(name);
}

namespace {

// A word as the file holds it: text, x0, x1, top, bottom, its confidence
// (100 when absent) and, for a word its page's shapes confirm, true; none
// when the entry is not one.
std::optional<Word> word_of(const nlohmann::json& e) {
  // Five to seven items are allowed. An item of the wrong type makes get throw, which _cache_get
  // turns into an absent entry.
  if (!e.is_array() || e.size() < 5 || e.size() > 7) return std::nullopt;
  Word w{QString::fromStdString(e.at(0).get<std::string>()), e.at(1).get<double>(), e.at(2).get<double>(),
         e.at(3).get<double>(), e.at(4).get<double>()};
  if (e.size() >= 6) w.conf = e.at(5).get<double>();
  if (e.size() == 7) {
    // words_json writes the seventh item only as true, so false or a number here means the entry
    // was not written by it.
    if (!e.at(6).is_boolean() || !e.at(6).get<bool>()) return std::nullopt;
    w.confirmed = true;
  }
  return w;
}

// One bad entry fails the whole list. Words before it are already in out by then, so the caller
// must discard out on false.
bool words_of(const nlohmann::json& entries, std::vector<Word>& out) {
  for (const auto& e : entries) {
    std::optional<Word> w = word_of(e);
    if (!w) return false;
    out.push_back(std::move(*w));
  }
  return true;
}

nlohmann::ordered_json words_json(const std::vector<Word>& words) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const Word& word : words) {
    // The order must match word_of. The confidence is written even when it is 100, so that the
    // confirmed mark lands in seventh place.
    out.push_back({word.text.toStdString(), word.x0, word.x1, word.top, word.bottom, word.conf});
    if (word.confirmed) out.back().push_back(true);
  }
  return out;
}

}  // namespace

std::optional<OcrPage> _cache_get(const QString& path) {
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const nlohmann::json doc = nlohmann::json::parse(file.readAll().toStdString());
    OcrPage page;
    // "w" and "r" must be present, as at throws without them, while "d" and "t" may be missing and
    // leave the page's defaults.
    if (!words_of(doc.at("w"), page.words)) return std::nullopt;
    if (doc.contains("d") && !words_of(doc.at("d"), page.dropped)) return std::nullopt;
    for (const auto& e : doc.at("r")) {
      if (!e.is_array() || e.size() != 3) return std::nullopt;
      page.rules.push_back(VRule{e.at(0).get<double>(), e.at(1).get<double>(), e.at(2).get<double>()});
    }
    if (doc.contains("t")) page.turn = doc.at("t").get<double>();
    return page;
  } catch (...) {
    return std::nullopt;
  }
}

QByteArray _cache_json(const OcrPage& page) {
  // The ordered type keeps the keys as they are added: w, d, r, t. Empty words and rules are still
  // written, because _cache_get requires both keys.
  nlohmann::ordered_json r = nlohmann::ordered_json::array();
  for (const VRule& rule : page.rules) r.push_back({rule.x, rule.top, rule.bottom});
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["w"] = words_json(page.words);
  if (!page.dropped.empty()) doc["d"] = words_json(page.dropped);
  doc["r"] = std::move(r);
  if (page.turn != 0) doc["t"] = page.turn;
  return QByteArray::fromStdString(pyjson::dumps(doc));
}

void _cache_put(const QString& path, const OcrPage& page) {
  _cache_write(path, _cache_json(page));
}

void _cache_cleanup() {
  const std::optional<QString> folder = OCR_CACHE::dir();
  if (!folder || folder->isEmpty() || !QFileInfo(*folder).isDir()) return;
  const qint64 limit = QDateTime::currentSecsSinceEpoch() - qint64(OCR_CACHE::days()) * SECONDS_PER_DAY;
  const QFileInfoList files = QDir(*folder).entryInfoList(
      {QStringLiteral("*.json")}, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
  for (const QFileInfo& f : files) {
    try {
      const std::filesystem::path p = QFile::encodeName(f.filePath()).toStdString();
      // Whole-second comparison with a fractional modification time, like the limit itself.
      const double mtime = double(mtime_ns(p)) / 1e9;
      // Age counts from the last write, and reading an entry does not renew it. With a limit of
      // 1000, a file written at 999.5 goes and one written at 1000 stays.
      if (mtime < double(limit)) std::filesystem::remove(p);
    } catch (...) {
      // One stubborn file does not stop the clean-up.
    }
  }
}

}  // namespace zel::extractor

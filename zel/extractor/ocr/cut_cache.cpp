/*
 * Maps a cut and its engine settings to a JSON file in the OCR cache folder, and moves engine
 * output in and out of that file. The caller asks for the path first, tries to get the output from
 * it, and puts fresh output there after an engine run. No path means no caching; an unreadable or
 * damaged file looks the same to the caller as a missing one.
 */
#include "zel/extractor/ocr/cut_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "zel/extractor/ocr/cache_folder.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/pycompat/pyjson.h"

namespace zel::extractor {

std::optional<QString> _cut_cache_path(const QImage& cut, const QStringList& args, const QString& engine) {
  const std::optional<QString> folder = OCR_CACHE::dir();
  if (!folder || folder->isEmpty()) return std::nullopt;
  const QImage grey = cut.convertToFormat(QImage::Format_Grayscale8);
  // The sizes go in ahead of the pixels: a 2x8 and a 4x4 cut can hold the same 16 bytes and must
  // not share a key.
  QCryptographicHash hash(QCryptographicHash::Sha1);
  // The engine reads the resolution stored with the image as well as its pixels.
  hash.addData(QStringLiteral("%1x%2|%3x%4|%5|")
                   .arg(grey.width())
                   .arg(grey.height())
                   .arg(cut.dotsPerMeterX())
                   .arg(cut.dotsPerMeterY())
                   .arg(args.join(QChar(0)))
                   .toUtf8());
  // Row by row and width bytes at a time, because QImage pads its rows to four bytes and the
  // padding is not part of the picture.
  for (int y = 0; y < grey.height(); ++y)
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width()));
  const QString name = QStringLiteral("%1_cut_v%2_%3.json")
                           .arg(QString::fromLatin1(hash.result().toHex()), OCR_ENGINE_VERSION,
                                _engine_tag(tesseract_version(engine)));
  return QDir(*folder).filePath(name);
}

std::optional<QByteArray> _cut_cache_get(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  try {
    const nlohmann::json doc = nlohmann::json::parse(file.readAll().toStdString());
    return QByteArray::fromStdString(doc.at("o").get<std::string>());
  } catch (...) {
    // A damaged entry is read again by the engine and written afresh.
    return std::nullopt;
  }
}

void _cut_cache_put(const QString& path, const QByteArray& output) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["o"] = output.toStdString();
  _cache_write(path, QByteArray::fromStdString(pyjson::dumps(doc)));
}

}  // namespace zel::extractor

/*
 * Runs the OCR engine on images held in memory and turns its output files into word items or plain
 * text. An image is looked up in the cut cache first; on a miss it is written to a temporary
 * folder, read by the engine, and the output is cached. Several images go through one run as a
 * list of files, and the joint table is split by page number so that each image gets a table and
 * cache entry of its own. Word tables from either path end in _engine_table.
 */
#include "zel/extractor/ocr/image_ocr.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "zel/errors.h"
#include "zel/extractor/ocr/cut_cache.h"
#include "zel/extractor/ocr/engine_in_waiting.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/extractor/ocr/tiff_file.h"
#include "zel/system/format_chars.h"

namespace zel::extractor {

namespace {

QStringList engine_settings(const QString& lang, const QString& options, const QStringList& extra) {
  QStringList settings;
  if (!lang.isEmpty()) settings << QStringLiteral("-l") << _checked_lang(lang);
  // Options are cut at blanks with no regard to quotes, so a single option value cannot contain a
  // space.
  settings << options.split(QLatin1Char(' '), Qt::SkipEmptyParts) << extra;
  return settings;
}

// Writes img where the engine will read it and returns the file's path. A
// grey image goes as its bare bytes behind a TIFF header, the form the
// engine reads back fastest.
QString write_for_engine(const QImage& img, const QTemporaryDir& dir, const QString& stem) {
  // The format decides, not the colours: a grey picture stored in another format goes out as PNG.
  const bool grey = img.format() == QImage::Format_Grayscale8;
  const QString file = dir.filePath(stem + (grey ? QStringLiteral(".tif") : QStringLiteral(".png")));
  if (!(grey ? _write_tiff(file, img) : img.save(file, "PNG")))
    throw OSError(QStringLiteral("cannot write the image for OCR"));
  return file;
}

// The output file with the suffix (".tsv" or ".txt") of the engine run
// whose output files begin with base.
QByteArray engine_output(const winproc::RunResult& run, const QString& cmd, const QString& base,
                         const QString& suffix) {
  // The status is checked before the output file is opened, so the error carries the engine's own
  // message and not just a missing file.
  if (run.exit_code != 0)
    throw OSError(QStringLiteral("tesseract (%1) failed with status %2: %3")
                      .arg(cmd)
                      .arg(run.exit_code)
                      .arg(QString::fromLocal8Bit(run.error).trimmed()));
  QFile out(base + suffix);
  if (!out.open(QIODevice::ReadOnly))
    throw OSError(QStringLiteral("tesseract wrote no %1 output: %2").arg(suffix, out.errorString()));
  return out.readAll();
}

// Runs the engine on input (an image, or a list of images one path a line)
// and returns the output file with the suffix the given settings make it
// write.
QByteArray run_engine_on(const QString& cmd, const QString& input, const QString& base, const QStringList& settings,
                         const QString& suffix) {
  return engine_output(_run_engine(cmd, QStringList{input, base} + settings), cmd, base, suffix);
}

// Shared by the early start and the later reading: reads_as compares the settings as a list, so
// both must build them the same way and in the same order.
QStringList word_table_settings(const QString& lang, const QString& options) {
  return engine_settings(lang, options, {QStringLiteral("-c"), QStringLiteral("tessedit_create_tsv=1")});
}

// The engine's files go to a private temporary folder (mode 0700).
void check_folder(const QTemporaryDir& dir) {
  if (!dir.isValid())
    throw OSError(QStringLiteral("cannot make a temporary folder for OCR: %1").arg(dir.errorString()));
}

// Runs the engine on img saved in a private folder and returns the output file
// with the suffix (".tsv" or ".txt") the given extra arguments make it write.
QByteArray run_on_image(const QImage& img, const QString& lang, const QString& options, const QStringList& extra,
                        const QString& suffix) {
  const QStringList settings = engine_settings(lang, options, extra);
  const QString cmd = engine_cmd();
  // The suffix joins the key because it says which output file was kept; word table and plain text
  // are different entries.
  const std::optional<QString> cached = _cut_cache_path(img, settings + QStringList{suffix}, cmd);
  if (cached)
    if (std::optional<QByteArray> output = _cut_cache_get(*cached)) return *output;
  // Removed with its files when it goes out of scope, so the output is read into memory before the
  // return.
  const QTemporaryDir dir;
  check_folder(dir);
  const QString file = write_for_engine(img, dir, QStringLiteral("cut"));
  const QByteArray output = run_engine_on(cmd, file, dir.filePath(QStringLiteral("cut")), settings, suffix);
  // Reached after a successful run, since a failed one throws above; failures are therefore not
  // cached.
  if (cached) _cut_cache_put(*cached, output);
  return output;
}

// Parses a number and drops its fraction towards zero: "12.7" gives 12 and "-3.9" gives -3. The
// range check comes before the cast because casting a double that does not fit an int is
// undefined.
std::optional<int> whole(const QByteArray& cell) {
  bool ok = false;
  const double v = cell.trimmed().toDouble(&ok);
  // No page is a billion pixels wide; a bigger value is damage, not a box.
  if (!ok || !std::isfinite(v) || std::abs(v) > 1e9) return std::nullopt;
  return static_cast<int>(std::trunc(v));
}

}  // namespace

// The box may start at negative coordinates: left -5 and right 20 give an image 25 wide whose
// first five columns stay white. A pixel (x, y) of the result is (left + x, top + y) in img, which
// callers need to map positions back.
QImage _white_crop(const QImage& img, int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return {};
  QImage out(right - left, bottom - top, QImage::Format_Grayscale8);
  out.fill(255);
  QPainter painter(&out);
  painter.drawImage(QPoint(0, 0), img.convertToFormat(QImage::Format_Grayscale8),
                    QRect(left, top, right - left, bottom - top));
  return out;
}

std::vector<EngineItem> _engine_table(const QByteArray& tsv) {
  QList<QByteArray> rows = tsv.split('\n');
  // An empty output means no words, not an error; a header that lacks a column throws below.
  if (rows.isEmpty() || rows.front().trimmed().isEmpty()) return {};
  const QList<QByteArray> header = rows.front().trimmed().split('\t');
  // Columns are found by name, so their order in the table does not matter.
  auto column = [&](const char* name) { return header.indexOf(QByteArray(name)); };
  const qsizetype c_text = column("text"), c_conf = column("conf"), c_left = column("left"), c_top = column("top"),
                  c_width = column("width"), c_height = column("height");
  if (c_text < 0 || c_conf < 0 || c_left < 0 || c_top < 0 || c_width < 0 || c_height < 0)
    throw RuntimeError(QStringLiteral("tesseract wrote a word table without the expected columns"));
  std::vector<EngineItem> out;
  for (qsizetype i = 1; i < rows.size(); ++i) {
    QByteArray row = rows[i];
    if (row.endsWith('\r')) row.chop(1);
    if (row.isEmpty()) continue;
    const QList<QByteArray> cells = row.split('\t');
    // A short row yields empty cells: without a box number the row is dropped below, while a
    // missing text leaves an item with empty text.
    auto cell = [&](qsizetype c) { return c < cells.size() ? cells[c] : QByteArray(); };
    const auto left = whole(cell(c_left)), top = whole(cell(c_top)), width = whole(cell(c_width)),
               height = whole(cell(c_height));
    if (!left || !top || !width || !height) continue;  // a damaged row has no box to place
    bool ok = false;
    double conf = cell(c_conf).trimmed().toDouble(&ok);
    // An unreadable confidence keeps the row but marks it -1, the value callers can filter on.
    if (!ok || !std::isfinite(conf)) conf = -1;
    // The engine may join glyphs with a zero-width character: no part of a word.
    QString text = format_chars::strip(QString::fromUtf8(cell(c_text)));
    out.push_back(EngineItem{std::move(text), conf, *left, *top, *width, *height});
  }
  return out;
}

// Splits by the page_num column, which counts the listed images from 1. With three images, a row
// of page 2 goes to out[1] with its page number rewritten to 1; a row of page 4 is dropped.
std::vector<QByteArray> _tables_per_image(const QByteArray& tsv, std::size_t images) {
  std::vector<QByteArray> out(images);
  const qsizetype header_end = tsv.indexOf('\n');
  if (header_end < 0) return out;
  const QByteArray header = tsv.left(header_end + 1);
  // An image with no rows still gets the header, so its table parses as one without words.
  for (QByteArray& table : out) table = header;
  const qsizetype page_cell = header.trimmed().split('\t').indexOf(QByteArrayLiteral("page_num"));
  if (page_cell < 0) throw RuntimeError(QStringLiteral("tesseract wrote a word table without page numbers"));
  for (qsizetype from = header_end + 1; from < tsv.size();) {
    qsizetype to = tsv.indexOf('\n', from);
    // The line keeps its newline in the last cell, so joining the cells again restores a complete
    // line.
    to = to < 0 ? tsv.size() : to + 1;
    QList<QByteArray> cells = tsv.mid(from, to - from).split('\t');
    from = to;
    if (cells.size() <= page_cell) continue;
    bool ok = false;
    const qsizetype page = cells[page_cell].trimmed().toLongLong(&ok);
    if (!ok || page < 1 || page > qsizetype(images)) continue;
    cells[page_cell] = QByteArrayLiteral("1");
    out[std::size_t(page - 1)] += cells.join('\t');
  }
  return out;
}

std::unique_ptr<EngineInWaiting> _word_tables_engine(const QString& lang, const QString& options) {
  return std::make_unique<EngineInWaiting>(word_table_settings(lang, options));
}

// Gives the word tables in the order of imgs, whether they come from the cache or the engine.
// unread maps the engine's page order back to imgs: with images 0, 1 and 2 and only 1 cached,
// unread is {0, 2}, so the second page read fills tables[2]. An empty imgs gives an empty result
// without a run.
std::vector<std::vector<EngineItem>> _engine_words_each(const std::vector<QImage>& imgs, const QString& lang,
                                                        const QString& options, EngineInWaiting* waiting) {
  const QString suffix = QStringLiteral(".tsv");
  const QStringList settings = word_table_settings(lang, options);
  const QString cmd = engine_cmd();
  // An engine in waiting reads a list of one image as a run on the image itself does.
  if (waiting && !waiting->reads_as(cmd, settings)) waiting = nullptr;
  // The single-image path builds the same settings and suffix, so it shares its cache entries with
  // this one.
  if (imgs.size() == 1 && !waiting) return {_engine_words(imgs.front(), lang, options)};
  std::vector<QByteArray> tables(imgs.size());
  std::vector<std::optional<QString>> cached(imgs.size());
  std::vector<std::size_t> unread;
  for (std::size_t i = 0; i < imgs.size(); ++i) {
    cached[i] = _cut_cache_path(imgs[i], settings + QStringList{suffix}, cmd);
    std::optional<QByteArray> output = cached[i] ? _cut_cache_get(*cached[i]) : std::nullopt;
    if (output)
      tables[i] = std::move(*output);
    else
      unread.push_back(i);
  }
  // When the cache holds all the tables no engine runs, and a waiting engine is left without a
  // list for its owner to use or dismiss.
  if (!unread.empty()) {
    // Must outlive the run, also that of a waiting engine, because the list holds paths into this
    // folder.
    const QTemporaryDir dir;
    check_folder(dir);
    QByteArray list;
    for (std::size_t k = 0; k < unread.size(); ++k)
      list += write_for_engine(imgs[unread[k]], dir, QStringLiteral("cut%1").arg(k)).toLocal8Bit() + '\n';
    QByteArray tsv;
    if (waiting) {
      // A waiting engine writes under its own output base, fixed when it started, and not into the
      // folder made here.
      tsv = engine_output(waiting->run_on(list), cmd, waiting->output_base(), suffix);
    } else {
      QFile list_file(dir.filePath(QStringLiteral("cuts.txt")));
      // Flushed before the engine starts, since it opens the list by name and would miss text
      // still in the buffer.
      if (!list_file.open(QIODevice::WriteOnly) || list_file.write(list) != list.size() || !list_file.flush())
        throw OSError(QStringLiteral("cannot write the list of images for OCR"));
      list_file.close();
      tsv = run_engine_on(cmd, list_file.fileName(), dir.filePath(QStringLiteral("cuts")), settings, suffix);
    }
    const std::vector<QByteArray> read = _tables_per_image(tsv, unread.size());
    for (std::size_t k = 0; k < unread.size(); ++k) {
      tables[unread[k]] = read[k];
      // Stored as a one-page table, so a later reading of this image alone can take it.
      if (cached[unread[k]]) _cut_cache_put(*cached[unread[k]], read[k]);
    }
  }
  std::vector<std::vector<EngineItem>> out;
  for (const QByteArray& table : tables) out.push_back(_engine_table(table));
  return out;
}

std::vector<EngineItem> _engine_words(const QImage& img, const QString& lang, const QString& options) {
  return _engine_table(run_on_image(img, lang, options,
                                    {QStringLiteral("-c"), QStringLiteral("tessedit_create_tsv=1")},
                                    QStringLiteral(".tsv")));
}

QString _engine_text(const QImage& img, const QString& lang, const QString& options) {
  // No output setting is added, because plain text is what tesseract writes by default. The text
  // comes back untrimmed.
  return QString::fromUtf8(run_on_image(img, lang, options, {}, QStringLiteral(".txt")));
}

}  // namespace zel::extractor

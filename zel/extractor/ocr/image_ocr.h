#pragma once
// The OCR engine run on a part of a page image: a cut that may reach past the
// image's edges, the engine's word table and its plain text.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

namespace zel::extractor {

class EngineInWaiting;

// One item of the engine's word table, in pixels of the image given. conf is
// -1 for items that are not words and for a value that is not a number.
struct EngineItem {
  QString text;
  double conf = -1;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  bool operator==(const EngineItem&) const = default;
};

// The 8-bit grey pixels of img inside [left, right) x [top, bottom); what lies
// outside the image is white. An empty or inverted box gives a null image.
QImage _white_crop(const QImage& img, int left, int top, int right, int bottom);

// The engine's word table (its "tsv" output) in table order; rows whose box is
// not numbers are left out. Throws when the table lacks a needed column.
std::vector<EngineItem> _engine_table(const QByteArray& tsv);

// Runs the process-wide engine command on img with the language (none when
// empty) and the blank-separated options, and returns its word table in table
// order. Throws when the engine cannot be started or fails.
std::vector<EngineItem> _engine_words(const QImage& img, const QString& lang, const QString& options);

// The engine's word tables for several images from one engine run, which
// loads the engine's model once for them all: each image's table as a run on
// it alone gives it. Throws as _engine_words does; a failure fails them all.
// waiting, when given and started with the word table's settings, is the
// run, its model loaded already.
std::vector<std::vector<EngineItem>> _engine_words_each(const std::vector<QImage>& imgs, const QString& lang,
                                                        const QString& options, EngineInWaiting* waiting = nullptr);

// An engine run started now for the word tables of images not ready yet, in
// the language (none when empty) with the blank-separated options.
std::unique_ptr<EngineInWaiting> _word_tables_engine(const QString& lang, const QString& options);

// The word table of one run over several images cut into the table of each,
// in the order they were listed, each as a run over that image alone writes
// it (its page number 1). Rows of no listed image are left out; throws when
// the table has no page numbers.
std::vector<QByteArray> _tables_per_image(const QByteArray& tsv, std::size_t images);

// The same run for the engine's plain-text reading.
QString _engine_text(const QImage& img, const QString& lang, const QString& options);

}  // namespace zel::extractor

#pragma once
// Reading the narration column of pages whose text is drawn as shapes again,
// over the rows whose narration may read better, to recover garbled
// references and lost second lines.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/words.h"
#include "zel/statement/models.h"

namespace zel::extractor {

class StretchedPages;

constexpr int NARRATION_REREAD_DPI = 300;

// The narration column of a page, inside the cell borders drawn near it, over
// the rows of the page's lines (which have boxes); none when the column is
// missing, open on its outer side, or the strip too small to read.
struct NarrationStrip {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;

  bool operator==(const NarrationStrip&) const = default;
};
std::optional<NarrationStrip> _narration_strip(const models::Statement& st, int page,
                                               const std::vector<models::StatementTxn*>& lines);

// The page's lines (which have boxes) that may read better on a strip of
// their own, in runs of neighbouring rows: those whose narration was read
// unsure or without a confidence, and those whose narration cell holds a
// short word the page's reading dropped as too unsure; a run only where the
// page's reading lost letters of one of its lines: a word dropped in its
// cell, or its words read without confidences.
std::vector<std::vector<models::StatementTxn*>> _unsure_runs(const models::Statement& st, int page,
                                                             std::vector<models::StatementTxn*> lines);

// The short words the page's reading dropped as too unsure inside t's
// narration cell (on the page, from 1).
QStringList _dropped_in_cell(const models::Statement& st, int page, models::StatementTxn& t);

// Whether the strip text new_text, read at mean confidence new_conf, replaces
// t's narration: it must be surer than the first reading, or longer and begin
// like it, or the first reading with only words of dropped (the short words
// the page's reading dropped in t's cell) put back; and never much shorter.
bool _strip_text_accepted(const models::StatementTxn& t, const QString& new_text, double new_conf,
                          const QStringList& dropped = {});

// The strips a statement's lines ask for now (see _reread_narrations), read
// on a thread of their own while the reading goes on, so that the re-read
// that follows takes each strip it asks for over the same rows of the same
// page, cleaned the same way, as read: the strips then read beside the other
// pages and the amount cells, and the reading is what reading them afterwards
// gives.
class NarrationStripsAhead {
 public:
  NarrationStripsAhead(const QString& pdf_path, const std::optional<QString>& password,
                       const std::optional<QString>& tesseract_cmd, int dpi, int median_size,
                       StretchedPages* stretched);
  // Stops and waits for the engine runs going.
  ~NarrationStripsAhead();
  NarrationStripsAhead(const NarrationStripsAhead&) = delete;
  NarrationStripsAhead& operator=(const NarrationStripsAhead&) = delete;
  // Reads the strips st's lines ask for (on the page, from 1, alone when
  // given) that were not asked for before, with those held (see hold). None
  // once stopped or once a strip was taken. One page's strips share at most
  // free_workers engine runs, the OCR workers left without a page to read.
  void read(const models::Statement& st, std::optional<int> page = std::nullopt, int free_workers = 1);
  // The same strips held, to be read with those asked for next: the strips
  // of many pages read together take fewer engine runs.
  void hold(const models::Statement& st, int page);
  // Keeps runs engine runs waiting from now on for strips yet to be asked
  // for (one started in place of each a strip takes while fewer wait), each
  // loading the engine's model while the pages are read; those no strip
  // takes are stopped once stopped or once a strip was taken.
  void keep_waiting(std::size_t runs);
  // Starts no further engine run: the reading will ask for other strips.
  void stop();
  // What the strip of the page (from 1), on the page cleaned at dpi with
  // median_size, read ahead; none when it was not read ahead or its reading
  // failed. Waits for the reading ahead to end.
  std::optional<std::vector<Line>> taken(int page, const NarrationStrip& strip, int dpi, int median_size);

 private:
  struct Reading;
  void wait();
  std::unique_ptr<Reading> reading_;
};

// Replaces the narration of OCR lines on vector pages (those _unsure_runs
// gives) with the text the strip reading finds in the line's own row area,
// when that reading is surer or longer and not shorter. Dates and amounts are never touched. Returns the
// number of narrations replaced. Render and engine errors reach the caller;
// replacements made by then stay. The strips are cut from the pages drawn at
// dpi and cleaned with the median size med. stretched: the reading's kept
// pages, or none; ahead: strips read ahead, taken where they are the ones
// asked for.
int _reread_narrations(models::Statement& st, const QString& pdf_path, const std::optional<QString>& password,
                       const std::optional<QString>& tesseract_cmd, int dpi = NARRATION_REREAD_DPI,
                       int med = OCR_PASS::DEFAULT_MEDIAN, StretchedPages* stretched = nullptr,
                       NarrationStripsAhead* ahead = nullptr);

}  // namespace zel::extractor

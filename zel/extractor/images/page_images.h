#pragma once
// Cleaned page images shared among the re-reads of one page: the first read
// that needs a page renders and cleans it, the others wait for that image, and
// the image is dropped after the page's last read.
#include <QImage>
#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "zel/extractor/images/page_files.h"
#include "zel/extractor/images/preprocess.h"
#include "zel/pdf/textlayer.h"

namespace zel::extractor {

class PageDrawer;
class StretchedPages;

class SharedPageImages {
 public:
  // pages: the 1-based page of every read to come, one entry per read. The
  // images are the page rendered at dpi and cleaned with the median size med;
  // stretched, when given, holds the reading's rendered pages to clean.
  SharedPageImages(const QString& pdf_path, const std::optional<QString>& password, int dpi, int med,
                   const std::vector<int>& pages, StretchedPages* stretched = nullptr);

  // The cleaned image of the page, made now when no read has made it yet.
  // Throws the render or clean-up failure (to every read of that page). Safe
  // to call from many threads.
  std::shared_ptr<const QImage> take(int page);
  // One read of the page is over; the last one frees the image.
  void release(int page);

 private:
  struct Entry {
    std::mutex mutex;
    bool made = false;
    std::shared_ptr<const QImage> image;
    std::exception_ptr error;
    int reads_left = 0;
  };
  QString pdf_path_;
  std::optional<QString> password_;
  int dpi_;
  int med_;
  StretchedPages* stretched_;
  std::map<int, Entry> entries_;  // filled once by the constructor, so threads only look up
};

// Pages of one reading rendered and cleaned for OCR. A page given the plain
// clean-up is kept compressed on disk (see PageFiles) under its resolution
// and median size, for the re-reads that follow its reading (headings,
// narrations, the strips of failing lines): memory holds only the pages in
// work, however many pages the file has. Each page's turn (sideways,
// straightening, upside down) is found once, at its first clean-up, and kept
// for every later one. Safe to use from many threads.
class StretchedPages {
 public:
  StretchedPages(const QString& pdf_path, const std::optional<QString>& password);
  // Hands the memory the heap kept for reuse back to the system when any page was drawn.
  ~StretchedPages();
  StretchedPages(const StretchedPages&) = delete;
  StretchedPages& operator=(const StretchedPages&) = delete;

  // The page (from 0) rendered at dpi, stretched, and set upright when it lies
  // sideways (see _upright), made afresh; its light print darkened as found
  // where it was drawn at dpi or finer before. Throws the render failure.
  QImage get(int page_no, int dpi);
  // The page (from 0) rendered at dpi, stretched and cleaned with the median
  // size median_size; strong: binarised. Throws the
  // render failure. turn, when given, learns how far the page was turned
  // (see turn_degrees). to_keep, when given, learns whether the page was
  // made now and left for the caller to keep (see keep), instead of being
  // kept before it is handed over.
  QImage cleaned(int page_no, int dpi, bool strong, int median_size, double* turn = nullptr, bool* to_keep = nullptr);
  // Makes and keeps the page cleaned (not strong) as cleaned would, for a
  // reading that follows, where its turn is known and it is not kept yet; what
  // the clean-up finds of the page (its bend) is taken as found when that
  // reading takes the page, as though it were cleaned then. Throws the render
  // failure.
  void clean_ahead(int page_no, int dpi, int median_size);
  // Draws the page (from 0) at dpi now, for its next get at dpi, unless it is
  // kept cleaned with median_size already: a reading that sets the order its
  // pages are drawn in (one is drawn at a time) draws each in its turn, and
  // cleans it beside the others. Throws the render failure.
  void draw_ahead(int page_no, int dpi, int median_size);
  // Keeps a page made by cleaned (not strong) for the re-reads that follow,
  // under its resolution and median size.
  void keep(int page_no, int dpi, int median_size, const QImage& cleaned);
  // The rules a page (from 0) was flattened by at its first clean-up, in
  // points of the page as turned (see models::Statement::page_bends); none
  // for a page left as it lay, or not yet cleaned.
  std::optional<models::PageBend> bend(int page_no);
  // The height in points of the page (from 0) rendered at dpi: its rows
  // times 72 / dpi. Throws the render failure.
  double height_points(int page_no, int dpi);
  // The page (from 0) is drawn from the file's own content, not scanned:
  // its clean-up takes it as lying as drawn, turning it only where it lies
  // sideways. Said before the page's first clean-up.
  void take_as_drawn(int page_no);
  // Whether the page (from 0) is drawn as shapes, told by judge the first
  // time it is asked and kept for the reading after: telling it runs the
  // page's content and decodes its pictures, and the page's OCR, each
  // attempt's pass and the looks before them all ask.
  bool drawn_as_shapes(int page_no, const std::function<bool()>& judge);
  // The share of the page (from 0) its pictures cover, as measure tells it
  // the first time it is asked and kept for the reading after: the page's
  // OCR, each attempt's pass and the page read alone all ask, and measuring
  // runs the page's content.
  double picture_share(int page_no, const std::function<double()>& measure);
  // Keeps the letters of a page (from 0) drawn as shapes for the next that
  // asks for them, which takes them: a look at the page before its OCR runs
  // its content for them once, its OCR the same again. One page's letters
  // are kept at a time.
  void keep_letters(int page_no, std::vector<textlayer::Shape> letters);
  std::optional<std::vector<textlayer::Shape>> take_letters(int page_no);
  // Forgets all that drawing the page (from 0) found and kept, its cleaned
  // image at dpi with median_size among it, as though it had not been drawn:
  // the next drawing finds its turn afresh.
  void forget(int page_no, int dpi, int median_size);

 private:
  // The page (from 0) drawn in grey at dpi, by one opening of the file for
  // the whole reading: PDFium reads a file's structure again with each
  // opening, which for a large file costs more than drawing a page.
  QImage drawn_grey(int page_no, int dpi);
  // The page's turn where a clean-up found it already.
  std::optional<PageTurn> known_turn(int page_no);
  // The page drawn and cleaned, its turn found unless given; bend and
  // quarters learn what the drawing and the clean-up found.
  QImage made(int page_no, int dpi, bool strong, int med, std::optional<PageTurn>& turn, models::PageBend& bend,
              int& quarters);

  QString pdf_path_;
  std::optional<QString> password_;
  std::mutex mutex_;
  bool drawn_ = false;
  std::map<int, PageTurn> turns_;
  std::set<int> as_drawn_;  // pages taken as drawn (see take_as_drawn)
  std::map<int, bool> drawn_as_shapes_;  // page -> judged drawn as shapes
  std::map<int, double> picture_shares_;  // page -> share its pictures cover
  std::optional<std::pair<int, std::vector<textlayer::Shape>>> letters_;  // page -> its letters, kept
  std::map<int, models::PageBend> bends_;  // in points, found once a page, at its first clean-up
  // Of pages cleaned ahead, by (page, dpi, median size), until taken.
  std::map<std::tuple<int, int, int>, models::PageBend> bends_ahead_;
  std::map<int, int> quarters_;               // found once a page, at its first resolution
  // Whether a page carries light print, by the finest resolution it was
  // measured at (page -> dpi, found): its measure reaches a fixed number of
  // pixels, so a coarser drawing finds less of the print than is there, and
  // the page is cleaned alike at every resolution from then on.
  std::map<int, std::pair<int, bool>> light_print_;
  std::map<std::pair<int, int>, int> rows_;  // (page, dpi) -> rows of the page made so
  std::map<std::pair<int, int>, QImage> drawn_ahead_;  // (page, dpi) -> drawn, until its get
  PageFiles cleaned_;
  std::mutex drawer_mutex_;  // held while the drawer is made
  std::unique_ptr<PageDrawer> drawer_;
};

}  // namespace zel::extractor

#pragma once
// Cleaned page images shared among the re-reads of one page: the first read
// that needs a page renders and cleans it, the others wait for that image, and
// the image is dropped after the page's last read.
#include <QImage>
#include <QString>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zel::extractor {

class SharedPageImages {
 public:
  // pages: the 1-based page of every read to come, one entry per read. The
  // images are the page rendered at dpi and cleaned with the median size med.
  SharedPageImages(const QString& pdf_path, const std::optional<QString>& password, int dpi, int med,
                   const std::vector<int>& pages);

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
  std::map<int, Entry> entries_;  // filled once by the constructor, so threads only look up
};

}  // namespace zel::extractor

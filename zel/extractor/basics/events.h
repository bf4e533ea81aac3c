#pragma once
// Progress events of a reading, and the median size of the OCR attempt in progress.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace zel::extractor {

using EventCallback = std::function<void(const QString&)>;

// The one-slot holder of the reading's progress callback: the reader's entry
// point fills it for the duration of one reading and empties it afterwards.
namespace EVENTS {
void set(EventCallback callback);
void clear();
bool installed();
}  // namespace EVENTS

void _ev_text(const QString& kind, const QStringList& fields);

// While one lasts, the thread that made it sends no event: a reading made
// only to look ahead tells no progress of its own.
class QuietEvents {
 public:
  QuietEvents();
  ~QuietEvents();
  QuietEvents(const QuietEvents&) = delete;
  QuietEvents& operator=(const QuietEvents&) = delete;

 private:
  bool was_quiet_;
};

// Sends "§kind|field|field..." to the callback of the reading in progress;
// never fails, and without a callback returns before converting anything, so
// the reader can report freely.
template <class... Fields>
void _ev(const QString& kind, const Fields&... fields) {
  if (!EVENTS::installed()) return;
  _ev_text(kind, QStringList{QVariant::fromValue(fields).toString()...});
}

// OCR_PASS["median"]: the median filter size of the reading attempt in progress
// (3 unless the reading passes changed it).
namespace OCR_PASS {
inline constexpr int DEFAULT_MEDIAN = 3;
int median();
void set_median(int size);
}  // namespace OCR_PASS

}  // namespace zel::extractor

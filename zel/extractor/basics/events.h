#pragma once
// Progress events of a reading, and the median size of a reading's first OCR attempt.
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

// The median filter size of a reading's first attempt. Each attempt hands its
// own size down to what it reads, so that readings made at once never clean
// pages by each other's.
namespace OCR_PASS {
inline constexpr int DEFAULT_MEDIAN = 3;
}  // namespace OCR_PASS

}  // namespace zel::extractor

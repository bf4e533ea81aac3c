#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

// The posting batches as a row of boxes: grey waiting, amber pulsing while
// posted, green done, red failed. Driven entirely by the busy overlay; window
// thread only.
namespace app::widgets {

class BatchStrip : public QWidget {
 public:
  BatchStrip();

  // n waiting batches; shown only for more than one.
  void set_batches(int n);
  // Batch i (from 0) takes `state` ("wait", "run", "ok", "fail"); other indexes are ignored.
  void mark(int i, const QString& state);
  // Every batch that did not fail is done.
  void all_done();
  // One pulse step; repaints only while a batch runs.
  void advance();

  QStringList states;
  double phase = 0.0;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace app::widgets

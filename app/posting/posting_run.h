#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace zel::pipeline {
struct Session;
}

namespace app::posting {

// What a posting run hands back to the window. Once Tally may have taken
// vouchers the run always comes back with the posted session, so its lines
// are marked and recorded whatever failed after that.
struct PostOutcome {
  std::shared_ptr<zel::pipeline::Session> posted;  // the copy that was posted
  std::shared_ptr<zel::pipeline::Session> fresh;   // read back from Tally; none when that failed
  QString report;                                  // the run's workbook; empty when not written
  QStringList failures;                            // what went wrong after posting started
  bool tally_lost = false;                         // a request to Tally failed on the way
};

// The overlay's last line of a run: "§finish|ok|3 voucher(s) posted" and the like.
QString finish_line(long long vouchers, long long dates, long long errors, bool other_failures);

}  // namespace app::posting

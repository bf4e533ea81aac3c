#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace zel::pipeline {
struct Session;
}

namespace app::posting {

// What writing each batch's lines into the posting register before it left met.
struct SentLines {
  QString set_aside;      // where a damaged register was set aside; empty when none was
  QSet<QString> written;  // the line keys written down as sent
};

// What a posting run hands back to the window. Once Tally may have taken
// vouchers the run always comes back with the posted session, so its lines
// are marked and recorded whatever failed after that.
struct PostOutcome {
  std::shared_ptr<zel::pipeline::Session> posted;  // the copy that was posted
  std::shared_ptr<zel::pipeline::Session> fresh;   // read back from Tally; none when that failed
  QString report;                                  // the run's workbook; empty when not written
  QStringList failures;                            // what went wrong after posting started
  bool tally_lost = false;                         // a request to Tally failed on the way
  SentLines written_down;                          // what the register was told before the batches left
};

// Has the posting of `s` write each batch's lines into the posting register
// as sent and unanswered before the batch leaves, so that a start after
// Korvane was killed in the middle of a post finds them waiting for Tally. A
// register that cannot be written sends that batch and every later one
// nowhere: the run's result says why.
std::shared_ptr<SentLines> register_before_sending(zel::pipeline::Session& s);

// The overlay's last line of a run: "§finish|ok|3 voucher(s) posted" and the like.
QString finish_line(long long vouchers, long long dates, long long errors, bool other_failures);

}  // namespace app::posting

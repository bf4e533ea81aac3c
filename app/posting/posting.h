#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/posting/posting_stall.h"
#include "app/window_parts.h"
#include "zel/pipeline/settle.h"
#include "zel/statement/models.h"

namespace zel::pipeline {
struct Session;
}
namespace app::dialogs {
struct CheckItem;
}
namespace app::diag {
class Usage;
}

// Posting owns what happens between "Post to Tally" and the result: the check
// before posting, the post confirmation, the posting run on a worker, the
// result and the register marks it leaves, and the lines Tally never answered
// for. It also writes the files the user takes out instead (the workbook, the
// Tally import files, the error report). It offers the operations the window's
// commands call, and says whether a check or a run is under way.
// The open statement is read and changed through its document; its rows, the
// top bar and the other areas are the ones given at construction.
namespace app::posting {

struct PostOutcome;

class Posting {
 public:
  // A row, by identity, to why the pre-post check holds it back.
  using HeldRows = std::map<const zel::models::Match*, QString>;

  // `rematch` matches the open statement with Tally again (the opening area's work).
  Posting(document::Document& document, services::Preferences& prefs, const services::Notices& notices,
      const services::Opener& opener, services::Shell& shell, diag::Usage& usage, services::JobGate& job_gate,
      tally_session::TallySession& tally, std::function<void()> rematch, statement_page::StatementView& statement_view,
      statement_page::LineTable& line_table, drafts::Drafts& drafts)
      : _document(document), _prefs(prefs), _notices(notices), _opener(opener), _shell(shell), _usage(usage),
        _job_gate(job_gate), _tally(tally), _rematch(std::move(rematch)), _statement_view(statement_view),
        _line_table(line_table), _drafts(drafts) {}

  // The rows of `rows` that posting would send or that Tally already holds.
  std::vector<zel::models::Match*> _postable(const std::vector<zel::models::Match*>& rows) const;
  // Why Post selected takes none of the ticked lines, as the end of a sentence.
  QString _why_none_posted(const std::vector<zel::models::Match*>& ticked) const;
  // The session's new vouchers that a post would send now.
  std::vector<zel::models::Match*> _eligible(zel::pipeline::Session& s) const;
  void post_selected();
  // Checks with Tally, confirms and posts; `only` limits it to those lines.
  void do_post(std::optional<std::set<int>> only = std::nullopt);
  // What needs attention before posting `s` (`posting`: the findings of a post, not of the Error report).
  std::vector<dialogs::CheckItem> check_items(const zel::pipeline::Session& s, const HeldRows& held = {},
                                              const std::optional<std::set<int>>& scope = std::nullopt,
                                              bool posting = false) const;
  void show_check_report();
  void _post_done(const PostOutcome& outcome);
  // Hands `fresh`, a new reading of Tally for the open statement, what is
  // known of Tally's books, and settles the lines Tally may or may not hold
  // against it; false when the reading did not reach Tally (they stay
  // unsettled). A reading that does not show every voucher known to be in
  // Tally settles nothing either; both are told.
  bool _settle_unconfirmed(zel::pipeline::Session& fresh);
  // The user found these unconfirmed lines missing from Tally's Day Book:
  // Tally is no longer taken to hold them, and Tally is read again; they are
  // offered for posting once a reading that can be believed shows them absent.
  void release_unconfirmed(const QStringList& keys);
  // The user found the vouchers of these lines deleted from Tally's Day
  // Book: what earlier readings showed of them no longer counts as in Tally,
  // so a reading without them can be believed again.
  void forget_shown(const QStringList& keys);
  // Another statement is opened: what readings of Tally showed for this one
  // is forgotten (lines Tally may hold come back from the posting register).
  void forget_readings();

  void export_report();  // the tool "t_excel"
  void save_xml();
  void error_report();

  // A pre-post check or a posting run holds the gate: closing must wait.
  bool busy() const { return _posting; }

 private:
  void _post_confirmed(std::shared_ptr<zel::pipeline::Session> s);
  // What Korvane knows Tally holds: lines marked posted, unconfirmed lines
  // whose voucher Tally acknowledged, and what earlier readings of the open
  // statement's books showed. `maybe`: unconfirmed lines wait that Tally may
  // hold without having said so.
  zel::pipeline::Knowledge _knowledge() const;
  // The same, with the lines of `s` the posting register holds now and what
  // this computer's postings recorded they sent to its books.
  zel::pipeline::Knowledge _knowledge_for(const zel::pipeline::Session& s) const;
  // Hands `fresh` what is known of its books and learns what it read;
  // returns what was known before it.
  zel::pipeline::Knowledge _take_reading(zel::pipeline::Session& fresh);
  // What the user is told when a reading lacks nothing but vouchers Tally
  // acknowledged: that Tally said it took them and then did not show them,
  // how often it was read, and the step that resolves it.
  QString _unstored_step(const zel::pipeline::Lacking& lacking, const zel::pipeline::Session& reading) const;
  // The reading lacks no voucher but ones Tally acknowledged and never showed.
  bool _only_unstored(const zel::pipeline::Lacking& lacking, const QSet<QString>& acknowledged) const;
  // Records lines Tally may hold in the posting register, `pending` saying why.
  QString _record_pending(const zel::pipeline::Session& s, const QStringList& keys, const QString& pending);
  // Marks the lines of `keys` posted and records them; the sentence for the
  // user when the register could not be written, else empty.
  QString _mark_in_tally(const zel::pipeline::Session& s, const QStringList& keys);

  document::Document& _document;
  services::Preferences& _prefs;
  const services::Notices& _notices;
  const services::Opener& _opener;
  services::Shell& _shell;
  diag::Usage& _usage;
  services::JobGate& _job_gate;
  tally_session::TallySession& _tally;
  std::function<void()> _rematch;
  statement_page::StatementView& _statement_view;
  statement_page::LineTable& _line_table;
  drafts::Drafts& _drafts;
  bool _posting = false;
  StallWatch _stall;  // the running post's requests to Tally
  // What readings of the open statement's books showed, and the books (company and bank ledger) they read.
  zel::pipeline::Knowledge _seen;
  QString _seen_in;
  // Unconfirmed lines the user let go, waiting for a reading that settles them.
  QSet<QString> _released;
  // Readings of Tally since it acknowledged the unconfirmed lines that did not show them.
  int _unseen_reads = 0;
};

}  // namespace app::posting

/*
 * Tests the session's state one obstacle at a time, and the first that applies supplies the text
 * the user sees. The order matters because states overlap: a failed Tally read sets both
 * preview_only and blocked, and a blind read sets blocked too, so the specific answers must come
 * before the general one.
 */
#include "zel/pipeline/guard.h"

namespace zel::pipeline {

Verdict can_post(const Session& s) {
  if (!s.recon) return {false, QStringLiteral("Nothing to post - the statement was not reconciled.")};
  if (s.preview_only) {
    const QString why = s.problems.isEmpty() ? QStringLiteral("Tally not reachable") : s.problems.first();
    return {false, QStringLiteral("These lines are not matched with Tally yet (") + why +
                       QStringLiteral("). Connect Tally and choose the bank ledger, then open the statement again.")};
  }
  // Book entries taken from a file leave the session without a client, even though its lines are
  // matched.
  if (!s.client)
    return {false, QStringLiteral("Posting needs a live Tally connection; XML files were written for manual import.")};
  const QString bank = s.bank_ledger();
  // A ledger list that was never read does not stop posting, but one that was read and is empty
  // does.
  if (s.ledgers && !s.ledgers->contains(bank))
    return {false, QStringLiteral("Create the bank ledger '") + bank +
                       QStringLiteral("' in Tally first (under Bank Accounts, with its opening balance) or pick the "
                                      "correct one.")};
  // _check_blind_read puts its explanation first among the problems, and the matching afterwards
  // only appends, so the first one is the text wanted here.
  if (s.meta.read_blind) return {false, s.problems.isEmpty() ? QString() : s.problems.first()};
  if (s.blocked)
    return {false, QStringLiteral(
                       "No existing bank entries were read from Tally, so every bank line would become a new voucher. "
                       "Fix the ledger/company - or, if the books really are empty for this bank, press 'Books are "
                       "empty – continue' on the statement page.")};
  if (s.posted) return {false, QStringLiteral("Already posted - analyse the statement again to see the new state.")};
  return {true, QString()};
}

}  // namespace zel::pipeline

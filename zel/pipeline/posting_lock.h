#pragma once
#include <QString>
#include <chrono>
#include <list>

#include "zel/pipeline/session.h"
#include "zel/system/file_lock.h"

// One posting to a Tally company at a time on this computer. Two postings
// whose duplicate checks both ran before either imported would each send
// every line they share, so a posting holds its company's lock from the
// duplicate check to the read-back, and a second one waits for it or is
// refused. The lock belongs to the company in Tally, not to a data folder:
// every program posting to it on this computer, whoever runs it and from
// whichever data folder, takes the same one.
namespace zel::pipeline {

// The configuration entry naming the folder of the posting locks, one that
// every user and data folder of this computer meets (the window's is the
// computer's lock folder); without the entry a posting takes no lock.
inline constexpr const char* POSTING_LOCKS = "_posting_locks";

// How long a posting waits for another posting to the same company.
inline constexpr std::chrono::milliseconds POSTING_WAIT{10000};

// A company's name as its posting lock knows it: Tally takes a name in any
// case and with any run of blanks (tabs too) where the name has one blank,
// so every spelling that reaches one company gives one name.
QString company_lock_name(const QString& company);

// The lock file of postings to `company` of the Tally at `tally_url`, in
// `folder`. Every address of this computer's Tally on one port, and every
// spelling of a name that gives one company_lock_name, give the same file.
QString posting_lock_path(const QString& folder, const QString& tally_url, const QString& company);

// How the lock file of every company of the Tally at `tally_url` begins.
QString posting_lock_prefix(const QString& tally_url);

// The locks one posting holds, let go of together.
using PostingLocks = std::list<FileLock>;

// Takes the posting lock of the session's company into `held`, waiting up to
// POSTING_WAIT and telling `progress` when it has to wait. A session without a
// company posts to Tally's current one, whichever of the companies open in
// Tally that is: it takes the locks of them all, as Tally lists them, so that
// it shares one with a posting that names the company; while Tally lists
// none it waits for a list that names one. Returns an empty text when the
// lock is held or none is configured, else why the posting cannot go ahead
// now and what to do. TallyError when Tally cannot say which companies are
// open.
QString lock_company(const Session& s, PostingLocks& held, const Progress& progress);

// Empty while every lock in `held` is still on the file at its path; else
// why the posting must send nothing more: a lock file removed or replaced
// lets another posting take a lock of its own, whose duplicate check did not
// see what this one is about to send.
QString lost_lock(const Session& s, const PostingLocks& held);

}  // namespace zel::pipeline

#pragma once
#include <QString>
#include <chrono>
#include <optional>

#include "zel/pipeline/session.h"
#include "zel/system/file_lock.h"

// One posting to a company at a time on this computer. Two postings whose
// duplicate checks both ran before either imported would each send every line
// they share, so a posting holds its company's lock from the duplicate check
// to the read-back, and a second one waits for it or is refused.
namespace zel::pipeline {

// The configuration entry naming the folder of the posting locks. Every
// program posting from one data folder names the same folder (the window its
// data folder's "locks"); without the entry a posting takes no lock.
inline constexpr const char* POSTING_LOCKS = "_posting_locks";

// How long a posting waits for another posting to the same company.
inline constexpr std::chrono::milliseconds POSTING_WAIT{10000};

// The lock file of postings to `company` (empty: Tally's current company) in `folder`.
QString posting_lock_path(const QString& folder, const QString& company);

// Takes the posting lock of the session's company into `held`, waiting up to
// POSTING_WAIT and telling `progress` when it has to wait. Returns an empty
// text when the lock is held or none is configured, else why the posting
// cannot go ahead now.
QString lock_company(const Session& s, std::optional<FileLock>& held, const Progress& progress);

}  // namespace zel::pipeline

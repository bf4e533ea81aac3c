#pragma once
// The statement reader's logger, "zel.extract" (debug lines of its steps).
#include <QLoggingCategory>

namespace zel::extractor {
Q_DECLARE_LOGGING_CATEGORY(extract_log)
}

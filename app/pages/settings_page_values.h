#pragma once
#include <QString>

#include "app/services/settings_file.h"

class QComboBox;

// How the settings page reads what the settings file holds. A value the
// program did not write (a number stored as words, say) counts as missing, so
// the page, and with it the window, always opens.
namespace app::pages {

// A whole number (also one written as text), else `fallback`; kept within
// the range of an int.
int stored_whole(const services::Settings& s, const char* key, int fallback);
QString stored_text(const services::Settings& s, const char* key, const QString& fallback);
bool stored_flag(const services::Settings& s, const char* key);
// "localhost" for a missing or empty host.
QString stored_host(const services::Settings& s);
// 9000 for a missing, empty, zero or unreadable port.
int stored_port(const services::Settings& s);
// The stored report folder as stored (an empty one stays empty); the default
// folder only when none is stored.
QString stored_output(const services::Settings& s, const QString& default_output);
// The folder reports go to for the text of the report box: an empty box
// means the default folder.
QString output_folder(const QString& text, const QString& default_output);
// Selects the stored scan resolution, 300 dpi when it is none of the choices.
void select_dpi(QComboBox* box, const services::Settings& s);

}  // namespace app::pages

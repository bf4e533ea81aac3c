#pragma once
#include <QApplication>
#include <QStringList>

// The application object and the look it gives every window.
namespace app::main {

// Makes (or takes over and configures) the single application object: rounding
// policy, name and version, Fusion style, icon, the program's fonts, the
// interface font and the theme chosen in the settings, then applies the theme.
QApplication* make_app(const QStringList& args = {});

// Puts the active theme on `application`: a palette whose roles follow the
// tokens, then the stylesheet with its image placeholders resolved.
void apply_theme(QApplication* application);

// A shipped image in app/assets, as a stylesheet path (forward slashes only).
QString asset(const QString& name);

}  // namespace app::main

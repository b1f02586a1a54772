#pragma once

#include "App.h"

class QCommandLineParser;

namespace quilvaron {

// The largest magnification of --preview-scale, as in the tuning panel.
constexpr double MaxPreviewScale = 16.0;

// Gives the parser the description, the help and version options and the nine
// options of the program, in the order of the help listing.
void configureCommandLine(QCommandLineParser& parser);

// Fills the run's options from a parser that has processed the arguments, and
// from the environment (QUILVARON_FAKE_AUDIO).
App::Options optionsFromCommandLine(const QCommandLineParser& parser);

} // namespace quilvaron

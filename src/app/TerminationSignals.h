#pragma once

class QCoreApplication;

namespace quilvaron {

// Catches SIGTERM, SIGINT and SIGHUP from the first moment of the run: a
// signal that arrives while the program is still starting is kept until the
// event loop takes it up. Call first thing in main.
void catchTerminationSignals();

// Makes the caught signals end the event loop through QCoreApplication::quit(),
// so that a quit requested by the system runs the same orderly shut-down as
// the menu's quit. Call once, right before the event loop starts: a signal
// caught earlier ends the run on the loop's first turn.
void quitOnTerminationSignals(QCoreApplication& app);

} // namespace quilvaron

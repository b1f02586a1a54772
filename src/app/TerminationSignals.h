#pragma once

class QCoreApplication;

namespace quilvaron {

// Makes SIGTERM, SIGINT and SIGHUP end the event loop through
// QCoreApplication::quit(), so that a quit requested by the system runs the
// same orderly shut-down as the menu's quit. Call once, after the application
// object exists.
void quitOnTerminationSignals(QCoreApplication& app);

} // namespace quilvaron

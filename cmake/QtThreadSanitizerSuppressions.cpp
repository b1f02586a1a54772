// Built into every executable of a ThreadSanitizer build. Qt and GLib are not
// built with the sanitiser, so it cannot see the locks that hand a queued call
// (its arguments, its event, the event loop's wake-up descriptor) from one
// thread to another, and reports each hand-over as a race. These entries name
// only those hand-overs; races in our own code are still reported.

extern "C" const char* __tsan_default_suppressions()
{
    return "race:QMetaMethod::invoke\n"
           "race:QMetaType::create\n"
           "race:QMetaObject::invokeMethodImpl\n"
           "race:QCoreApplicationPrivate::sendPostedEvents\n"
           "race:QCoreApplication::removePostedEvents\n"
           "race:QWaitCondition\n"
           "race:libglib-2.0.so\n";
}

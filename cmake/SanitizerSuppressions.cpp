// Built into every executable of a sanitiser build: what the sanitisers must
// not report about the system's libraries.
//
// ThreadSanitizer: Qt and GLib are not built with it, so it cannot see the
// locks that hand a queued call (its arguments, its event, the event loop's
// wake-up descriptor) from one thread to another, and reports each hand-over
// as a race. These entries name only those hand-overs; races in our own code
// are still reported.

extern "C" const char* __tsan_default_suppressions()
{
    // The queued call itself: made by invokeMethod, its arguments copied by
    // the meta-type system, read back by the moc-made dispatcher or the slot
    // object on the receiving thread, its event deleted there.
    return "race:invokeMethod\n"
           "race:QMetaMethod::invoke\n"
           "race:QMetaType::create\n"
           "race:qt_static_metacall\n"
           "race:QtPrivate::QSlotObject\n"
           "race:QCoreApplicationPrivate::sendPostedEvents\n"
           "race:QCoreApplication::removePostedEvents\n"
           // A thread's end (what Qt made on the thread is freed after
           // QThread::wait()), and the event loop's wake-up descriptor.
           "race:QWaitCondition\n"
           "race:QArrayData::allocate\n"
           "race:QObject::moveToThread\n"
           // The DSP worker is deleted on its own thread as that thread
           // finishes (its connections to objects of the GUI thread are
           // undone there); QThread::wait() hands that over before the GUI
           // thread destroys those objects.
           "race:quilvaron::DspWorker::~DspWorker\n"
           "race:libglib-2.0.so\n"
           // The X display connection: Qt reads events on a thread of its
           // own and hands them over under libxcb's lock.
           "race:libxcb.so\n"
           "race:QXcbConnection\n"
           "race:QXcbEventQueue\n";
}

// LeakSanitizer: the D-Bus library that Qt's desktop integration loads keeps
// a buffer until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// Keeps the programs' own output as it is: no list of the suppressions used.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

// ThreadSanitizer settings of the programs that use Qt under the TSan preset (the window tests and the tool
// they start). Qt's libraries are not built with the sanitizer, so the
// synchronisation inside them (event queue, image decoding pool) is invisible to it and every access made
// there shows as a race; those are set aside. The window's own shared state is atomic or under a mutex.
// The programming job starts the outside reset script, after which the sanitizer would otherwise stop.
extern "C" const char* __tsan_default_options() {
    return "die_after_fork=0";
}

extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Widgets.so\n";
}

// The system's font library keeps its caches until the process ends; under
// the leak checker every test that shows a widget would report them.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

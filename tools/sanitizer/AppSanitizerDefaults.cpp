// Linked into the app of the address-sanitizer tree only. The leak check at
// the app's exit finds only the OpenGL driver's memory: the driver is
// unloaded before the check and has no frame pointers, so its allocations
// carry no name a suppression could give, and the full unwinder that would
// name them slows the app past the timings its walks keep. The test program
// keeps the leak check; ASAN_OPTIONS still overrides this default.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

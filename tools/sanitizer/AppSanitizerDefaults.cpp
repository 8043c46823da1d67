// Linked into the app of the address-sanitizer tree only. The leak check at
// the app's exit finds the OpenGL driver's memory wherever a driver loads:
// the driver is unloaded before the check and has no frame pointers, so its
// allocations carry no name a suppression could give, and the full unwinder
// that would name them slows the app past the timings its walks keep. So the
// check is off by default, and the walk on a display without GL, where no
// driver loads, turns it on (ASAN_OPTIONS=detect_leaks=1 overrides this
// default); the test program always checks.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

// Test programs built with AddressSanitizer keep every dynamically loaded library mapped until
// exit. Mesa unloads its OpenGL driver when the last X display closes; the driver's allocations
// would then be reported as leaks that no stack trace can name (their frames point into unmapped
// code), so no suppression could tell them from ours. With the driver kept, LeakSanitizer sees
// its memory as the reachable state it is, and whatever a library really leaks keeps a
// symbolised stack that tests/lsan.supp can match.
//
// cmake/deps.cmake links this file into every test program and exports the symbol, so it takes
// the place of the C library's dlclose for all the libraries the program loads.
#if defined(__SANITIZE_ADDRESS__)
extern "C" int dlclose(void *handle) {
  (void)handle;
  return 0;
}
#endif

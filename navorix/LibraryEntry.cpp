// Load and unload of the library need nothing: all state is static and
// starts at zero. The exports live in Navorix.cpp.

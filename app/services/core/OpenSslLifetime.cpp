#include <openssl/crypto.h>

// OpenSSL frees its state from an atexit handler by default. Qt's network
// threads finish on their own schedule: one still running its thread-exit
// clean-up (which reaches into that state) while the main thread runs the exit
// handlers crashes the process after a clean run. The state is left for the
// system to reclaim instead. This runs when the library loads, before anything
// can start OpenSSL with the default, and the first setting is the one kept.
namespace {
[[maybe_unused]] const int keepOpenSslStateUntilExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

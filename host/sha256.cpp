#include "host/sha256.h"

#include "launcher/sha256.h"

// One implementation for the whole program: the launcher's.
void sha256_compute(const void* data, size_t length, uint8_t out[32]) { zazoviru_sha256_compute(data, length, out); }

// The digests of a whole image, taken once per image per process: a boot
// names the image by its SHA-256 and the cartridge by its FNV-1a (twice, as
// loaded and as mirrored), the host's image plan names it once more, and a
// test process boots the same 2 MiB image thousands of times. The last few
// images hashed are kept byte for byte beside their digests; a later call
// over equal bytes (wherever they lie, whatever changed them in between)
// gets the kept digest after one comparison, any other bytes are hashed and
// kept.
#pragma once

#include <cstddef>
#include <cstdint>

void image_digest_sha256(const uint8_t* bytes, size_t size, uint8_t out[32]);
uint32_t image_digest_fnv1a(const uint8_t* bytes, size_t size);

// The literal form: every call hashes its bytes and nothing is kept.
// RERIRERIRU_IMAGE_DIGEST_LITERAL (any value not empty and not starting
// with "0") turns it on for the process, read once; the setter overrides it.
void image_digest_set_literal(bool on);
bool image_digest_literal();

// Digests taken by hashing and digests answered from a kept image, since
// the process started.
struct ImageDigestCounts {
  uint64_t hashed;
  uint64_t shared;
};
ImageDigestCounts image_digest_counts();

// Kept digests are exact: a kept image answers only bytes equal to its own
// (a test changes an image in place between two boots, or builds an equal
// one in a new buffer). A comparison costs a small fraction of a hash.
#include "base/image_digest.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/fnv1a.h"
#include "base/sha256.h"

namespace {

// A test program alternates between a few fixture images (its base image
// and the patched ones of single tests); more would only hold memory.
constexpr size_t kKept = 4;

struct KeptImage {
  std::vector<uint8_t> bytes;
  bool has_sha256, has_fnv1a;
  uint8_t sha256[32];
  uint32_t fnv1a;
};

enum : uint8_t { kUnread, kOff, kOn };

std::mutex s_lock;
std::vector<KeptImage> s_kept;  // most recently used first
uint8_t s_literal = kUnread;
ImageDigestCounts s_counts;

bool literal_locked() {
  if (s_literal == kUnread) {
    const char* v = std::getenv("RERIRERIRU_IMAGE_DIGEST_LITERAL");
    s_literal = v && v[0] && v[0] != '0' ? kOn : kOff;
  }
  return s_literal == kOn;
}

// The kept image of these bytes, first in the list; a new one (in the
// least recently used place, its buffer reused) when none is equal.
KeptImage& kept_locked(const uint8_t* bytes, size_t size) {
  size_t at = 0;
  while (at < s_kept.size() &&
         (s_kept[at].bytes.size() != size || std::memcmp(s_kept[at].bytes.data(), bytes, size) != 0))
    at++;
  if (at == s_kept.size()) {
    if (s_kept.size() < kKept) s_kept.emplace_back();
    at = s_kept.size() - 1;
    KeptImage& k = s_kept[at];
    k.bytes.assign(bytes, bytes + size);
    k.has_sha256 = k.has_fnv1a = false;
  }
  std::rotate(s_kept.begin(), s_kept.begin() + (std::ptrdiff_t)at, s_kept.begin() + (std::ptrdiff_t)at + 1);
  return s_kept.front();
}

// Null in the literal form (and for no bytes): nothing is kept.
KeptImage* keep_locked(const uint8_t* bytes, size_t size) {
  return literal_locked() || !bytes || !size ? nullptr : &kept_locked(bytes, size);
}

}  // namespace

void image_digest_sha256(const uint8_t* bytes, size_t size, uint8_t out[32]) {
  std::lock_guard<std::mutex> hold(s_lock);
  KeptImage* k = keep_locked(bytes, size);
  if (k && k->has_sha256) {
    s_counts.shared++;
    std::memcpy(out, k->sha256, 32);
    return;
  }
  s_counts.hashed++;
  sha256_compute(bytes, size, out);
  if (k) {
    std::memcpy(k->sha256, out, 32);
    k->has_sha256 = true;
  }
}

uint32_t image_digest_fnv1a(const uint8_t* bytes, size_t size) {
  std::lock_guard<std::mutex> hold(s_lock);
  KeptImage* k = keep_locked(bytes, size);
  if (k && k->has_fnv1a) {
    s_counts.shared++;
    return k->fnv1a;
  }
  s_counts.hashed++;
  const uint32_t h = fnv1a_bytes(bytes, size);
  if (k) {
    k->fnv1a = h;
    k->has_fnv1a = true;
  }
  return h;
}

void image_digest_set_literal(bool on) {
  std::lock_guard<std::mutex> hold(s_lock);
  s_literal = on ? kOn : kOff;
}

bool image_digest_literal() {
  std::lock_guard<std::mutex> hold(s_lock);
  return literal_locked();
}

ImageDigestCounts image_digest_counts() {
  std::lock_guard<std::mutex> hold(s_lock);
  return s_counts;
}

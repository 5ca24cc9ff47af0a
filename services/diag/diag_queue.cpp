#include "services/diag/diag_queue.h"

#include <pthread.h>

#include <chrono>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

bool diag_queue_start(DiagQueue* q, uint32_t size, void (*main)(void*), void* arg) {
  q->ring.reset(new (std::nothrow) uint8_t[size]);
  q->size = size;
  if (!q->ring) return false;
  try {
    q->thread = std::thread(main, arg);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

int diag_queue_finish(DiagQueue* q) {
  q->stop.store(1, std::memory_order_release);
  if (q->thread.joinable()) q->thread.join();
  return diag_queue_error(q);
}

int diag_queue_error(const DiagQueue* q) { return q->error.load(std::memory_order_acquire); }

bool diag_queue_refusing(const DiagQueue* q) {
  return q->error.load(std::memory_order_acquire) != 0 || q->stop.load(std::memory_order_acquire) != 0;
}

uint32_t diag_queue_free(const DiagQueue* q) {
  uint32_t r = q->read_pos.load(std::memory_order_acquire);
  return (r - q->producer_pos - 1) & (q->size - 1);
}

static void copy_in(DiagQueue* q, uint32_t pos, const uint8_t* src, size_t n) {
  size_t first = q->size - pos < n ? q->size - pos : n;
  std::memcpy(q->ring.get() + pos, src, first);
  if (n > first) std::memcpy(q->ring.get(), src + first, n - first);
}

void diag_queue_put(DiagQueue* q, const void* data, size_t length) {
  if (length) copy_in(q, q->producer_pos, static_cast<const uint8_t*>(data), length);
  q->producer_pos = (uint32_t)((q->producer_pos + length) & (q->size - 1));
}

void diag_queue_publish(DiagQueue* q) { q->write_pos.store(q->producer_pos, std::memory_order_release); }

uint32_t diag_queue_pending(const DiagQueue* q) {
  uint32_t w = q->write_pos.load(std::memory_order_acquire);
  return (w - q->consumer_pos) & (q->size - 1);
}

void diag_queue_take(DiagQueue* q, void* out, size_t length) {
  uint8_t* dst = static_cast<uint8_t*>(out);
  uint32_t pos = q->consumer_pos;
  size_t first = q->size - pos < length ? q->size - pos : length;
  std::memcpy(dst, q->ring.get() + pos, first);
  if (length > first) std::memcpy(dst + first, q->ring.get(), length - first);
  q->consumer_pos = (uint32_t)((pos + length) & (q->size - 1));
}

void diag_queue_release(DiagQueue* q) { q->read_pos.store(q->consumer_pos, std::memory_order_release); }

void diag_set_error(DiagQueue* q, int code) {
  int none = 0;
  q->error.compare_exchange_strong(none, code, std::memory_order_acq_rel);
}

uint64_t diag_now_ms() {
  using namespace std::chrono;
  return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void diag_name_this_thread(const char* name) {
  char cut[16];  // the kernel keeps 15 characters
  std::strncpy(cut, name, sizeof cut - 1);
  cut[sizeof cut - 1] = 0;
  pthread_setname_np(pthread_self(), cut);
}

void diag_sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

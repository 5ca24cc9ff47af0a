// The lock-free single-producer single-consumer byte ring shared by the two
// background diagnostic writers (trace and replay). The producer stores a
// whole record and then publishes write_pos; the writer thread reads up to
// the published write_pos and then publishes read_pos. Errors stick: the
// first code set stays.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

struct DiagQueue {
  std::unique_ptr<uint8_t[]> ring;
  uint32_t size = 0;  // a power of two
  std::atomic<uint32_t> read_pos{0};
  std::atomic<uint32_t> write_pos{0};
  uint32_t producer_pos = 0;  // the producer's own position
  uint32_t consumer_pos = 0;  // the writer thread's own position
  std::atomic<int> stop{0};
  std::atomic<int> error{0};
  std::thread thread;  // the writer thread
};

// Allocates the ring and starts the writer thread running main(arg); false
// when memory or the thread cannot be had.
bool diag_queue_start(DiagQueue* q, uint32_t size, void (*main)(void*), void* arg);
// Sets stop, waits for the writer thread to end and returns the error code.
int diag_queue_finish(DiagQueue* q);
int diag_queue_error(const DiagQueue* q);

// Producer side.
bool diag_queue_refusing(const DiagQueue* q);  // stop or error set
uint32_t diag_queue_free(const DiagQueue* q);
void diag_queue_put(DiagQueue* q, const void* data, size_t length);  // wraps; not yet visible
void diag_queue_publish(DiagQueue* q);

// Writer-thread side.
uint32_t diag_queue_pending(const DiagQueue* q);  // published bytes not yet taken
void diag_queue_take(DiagQueue* q, void* out, size_t length);
void diag_queue_release(DiagQueue* q);  // hands the taken bytes back to the producer

// Sets the code only when none is set yet.
void diag_set_error(DiagQueue* q, int code);

// Milliseconds of a steady clock; thread names are cut to what the system keeps.
uint64_t diag_now_ms();
void diag_name_this_thread(const char* name);
void diag_sleep_ms(int ms);

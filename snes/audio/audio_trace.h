// Always-on, allocation-free recorder of the audio pipeline: samples and
// ring fill, consumption, S-DSP register writes, port handshakes and the
// APU catch-up work. Recording runs under the audio lock held by the
// caller; the copy functions take the lock themselves.
#pragma once

#include <cstdint>

struct AudioPortEvent {
  uint64_t sampleClock;
  uint32_t frame;
  uint16_t line;
  uint16_t hclock;
  uint8_t kind;  // 4 cpu_wr, 5 spc_rd, 6 spc_wr, 7 cpu_rd, 8 cpu_ap
  uint8_t port;
  uint8_t value;
  uint8_t reserved;
};

struct AudioTraceEvent {
  uint64_t sampleClock;
  uint32_t arg;
  uint8_t kind;
  uint8_t a;
  uint8_t b;
  uint8_t producer;
};

enum AudioTraceKind : uint8_t {
  kAudioEvRegWrite = 1,
  kAudioEvDropRun = 2,
  kAudioEvConsume = 3,
  kAudioEvCpuPortWrite = 4,
  kAudioEvSpcPortRead = 5,
  kAudioEvSpcPortWrite = 6,
  kAudioEvCpuPortRead = 7,
  kAudioEvCpuPortApply = 8,
};

struct AudioTraceSnap {
  uint64_t wallMs;
  uint64_t sampleClock;
  uint64_t dropped;
  uint64_t consumed;
  uint32_t fill;
};

struct AudioTraceStats {
  uint64_t sampleClock;
  uint64_t dropped;
  uint64_t droppedAudible;
  uint64_t dropRuns;
  uint64_t producedCpu;    // producer 1
  uint64_t producedAudio;  // producer 2
  uint64_t consumed;
  uint64_t fastForwardDiscarded;
  uint64_t underflows;
  uint64_t primingBlocks;
  uint64_t missingFrames;
  uint64_t consumeCalls;
  uint64_t regWrites;
  uint64_t konWrites;
  uint32_t hiWater;
  uint32_t lastFill;
  uint64_t eventsWritten;
  uint64_t snapsWritten;
  uint64_t paceCycles;
  uint64_t paceCalls;
  uint8_t paceHeld;
  uint64_t syncFrameCycles;
  uint64_t syncPortCycles;
  uint64_t cpuPortWrites;
  uint64_t spcPortReads;
  uint64_t spcPortReadsLogged;
  uint64_t spcPortWrites;
  uint64_t cpuPortReadsLogged;
  uint64_t portOverwrites[4];
  double shadowDivMax;
  uint64_t shadowDivCount;
  double shadowDivSumSq;
  double faithfulDivMax;
  uint64_t faithfulDivCount;
  double faithfulDivSumSq;
  double brrDiffMax;
  uint64_t brrCount;
  double brrSumSq;
  bool brrFirstMismatch;
  int32_t brrFirst[7];
  double echoDivMax;
  uint64_t echoDivCount;
  double echoDivSumSq;
};

constexpr uint32_t kAudioTraceEvents = 16384;
constexpr uint32_t kAudioTracePortEvents = 65536;
constexpr uint32_t kAudioTraceSnaps = 512;
constexpr uint32_t kAudioTracePcmFrames = 65536;

using AudioBeamProbe = void (*)(int* outLine, int* outDot);
// The frame number events are stamped with (the frame step's counter).
using AudioFrameProbe = uint32_t (*)();

// Recording.
// A sample the S-DSP produced (dropped when the ring was full), with the ring
// fill after it. Kept samples are recorded in line: their PCM goes straight
// into the history and their fills into a short list, and the counters and
// snapshots take them in bulk before anything reads or changes what they
// touch, with the same figures as one by one.
void audio_trace_on_sample(int16_t left, int16_t right, bool dropped, uint32_t fill);
void audio_trace_on_consume(uint32_t readCursor, uint32_t frames, uint32_t unreadAfter);
// An S-DSP register write (in line, below).
inline void audio_trace_on_reg_write(uint8_t reg, uint8_t value);
void audio_trace_on_cpu_port_write(uint8_t port, uint8_t value);
void audio_trace_on_cpu_port_apply(uint8_t port, uint8_t value);
void audio_trace_on_spc_port_read(uint8_t port, uint8_t value);
// The same port read repeated count more times with the same value (a skipped wait loop).
void audio_trace_on_spc_port_reads_repeated(uint8_t port, uint64_t count);
void audio_trace_on_spc_port_write(uint8_t port, uint8_t value);
void audio_trace_on_cpu_port_read(uint8_t port, uint8_t value);
void audio_trace_on_fast_forward_discard(uint32_t frames, uint32_t fill);
void audio_trace_on_output_underflow(uint32_t fill, uint32_t missingFrames);
void audio_trace_on_output_priming(uint32_t fill);
void audio_trace_on_pace(int held, uint64_t cycles);
void audio_trace_on_guest_sync(int frameBoundary, uint64_t cycles);
void audio_trace_set_producer(int tag);
void audio_trace_set_beam_probe(AudioBeamProbe probe);
// Null stamps every event with frame 0.
void audio_trace_set_frame_probe(AudioFrameProbe probe);
void audio_trace_on_shadow_div(double left, double right);
void audio_trace_on_faithful_div(double x);
void audio_trace_on_brr_compare(double diff, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4,
                                int32_t v5, int32_t v6);
void audio_trace_on_echo_div(double x);

// Clocks. The milliseconds come from the wall clock, or from the clock a
// caller installs (null: the wall clock again): the benchmarks counted by
// instruction hold it still, so that the once-a-second snapshot and the
// APU's wall-clock catch-up do not count the machine's load.
uint64_t audio_trace_wall_ms();
uint64_t audio_trace_wall_ns();
void audio_trace_set_clock(uint64_t (*now_ms)());

// Readers (take the audio lock).
uint32_t audio_trace_copy_port_events(uint64_t from, uint32_t max, AudioPortEvent* out, uint64_t* oldestOut,
                                      uint64_t* totalOut);
uint32_t audio_trace_copy_events(uint64_t from, uint32_t max, AudioTraceEvent* out, uint64_t* oldestOut);
uint32_t audio_trace_copy_snaps(uint64_t from, uint32_t max, AudioTraceSnap* out, uint64_t* oldestOut);
void audio_trace_get_stats(AudioTraceStats* out);
void audio_trace_sample_clocks(uint64_t* producedOut, uint64_t* consumedOut);
uint32_t audio_trace_consume_quantum();
int audio_trace_dump_wav(const char* path, int64_t firstSample, uint64_t count, uint64_t* firstOut,
                         uint64_t* countOut);

// The in-line part of audio_trace_on_sample (internal to the recorder).
constexpr uint32_t kAudioTraceSampleRun = 1024;
struct AudioTraceSampleRun {
  int16_t pcm[kAudioTracePcmFrames][2];  // the PCM history
  uint32_t next;                         // history slot of the next sample (free-running)
  uint32_t pending;                      // kept samples not yet counted
  uint32_t room;                         // how many may wait (0 until the first snapshot)
  uint32_t fills[kAudioTraceSampleRun];  // their ring fills
};
extern AudioTraceSampleRun g_audio_trace_samples;
void audio_trace_sample_slow(int16_t left, int16_t right, bool dropped, uint32_t fill);
inline void audio_trace_on_sample(int16_t left, int16_t right, bool dropped, uint32_t fill) {
  AudioTraceSampleRun& r = g_audio_trace_samples;
  if (dropped || r.pending >= r.room) {
    audio_trace_sample_slow(left, right, dropped, fill);
    return;
  }
  int16_t* h = r.pcm[r.next++ & (kAudioTracePcmFrames - 1)];
  h[0] = left;
  h[1] = right;
  r.fills[r.pending++] = fill;
}

// The event ring and the figures a register write touches, which it records
// in line (internal to the recorder).
struct AudioTraceLog {
  AudioTraceEvent events[kAudioTraceEvents];
  AudioTraceStats stats;
  uint64_t sampleClock;   // samples counted (the kept ones recorded in line come on top)
  int64_t openDropEvent;  // the drop-run event still counting drops, or -1
  int producer;
};
extern AudioTraceLog g_audio_trace_log;
// The sample clock with the samples recorded in line but not yet counted.
inline uint64_t audio_trace_clock_now() { return g_audio_trace_log.sampleClock + g_audio_trace_samples.pending; }
// Appends an event stamped now; returns its index.
inline uint64_t audio_trace_push_event(uint8_t kind, uint8_t a, uint8_t b, uint32_t arg) {
  AudioTraceLog& t = g_audio_trace_log;
  const uint64_t idx = t.stats.eventsWritten++;
  AudioTraceEvent& e = t.events[idx & (kAudioTraceEvents - 1)];
  e.sampleClock = audio_trace_clock_now();
  e.arg = arg;
  e.kind = kind;
  e.a = a;
  e.b = b;
  e.producer = static_cast<uint8_t>(t.producer);
  return idx;
}
inline void audio_trace_on_reg_write(uint8_t reg, uint8_t value) {
  AudioTraceLog& t = g_audio_trace_log;
  audio_trace_push_event(kAudioEvRegWrite, reg, value, 0);
  t.stats.regWrites++;
  if (reg == 0x4C && value != 0) t.stats.konWrites++;
  t.openDropEvent = -1;  // a write closes a run of drops
}

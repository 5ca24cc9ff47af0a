// Audio pipeline telemetry: fixed rings and counters, no allocation on the recording side.
#include "snes/audio/audio_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/audio_lock.h"
#include "base/player_files.h"

AudioTraceLog g_audio_trace_log = {.events = {}, .stats = {}, .sampleClock = 0, .openDropEvent = -1, .producer = 0};

namespace {
// Names for the parts of the in-line log.
uint64_t& s_sample_clock = g_audio_trace_log.sampleClock;
int& s_producer = g_audio_trace_log.producer;
AudioTraceStats& s_stats = g_audio_trace_log.stats;
AudioTraceEvent (&s_events)[kAudioTraceEvents] = g_audio_trace_log.events;
int64_t& s_open_drop_event = g_audio_trace_log.openDropEvent;
AudioPortEvent s_port_ring[kAudioTracePortEvents];
uint64_t s_port_count = 0;
AudioTraceSnap s_snaps[kAudioTraceSnaps];

struct PortFilter {
  bool pending;
  bool spcReadFresh;
  bool cpuReadFresh;
  uint8_t lastSpcRead;
  uint8_t lastCpuRead;
  uint8_t lastSpcWrite;
};
PortFilter s_ports[4] = {};
uint32_t s_max_consume_chunk = 0;
AudioBeamProbe s_beam_probe = nullptr;
// The frame counter belongs to the frame step, which installs this probe;
// telemetry only reads it.
AudioFrameProbe s_frame_probe = nullptr;

int s_stats_mode = -1;
std::FILE* s_stats_out = nullptr;
bool s_stats_header = false;
uint64_t s_last_snap_ms = 0;
bool s_any_snap = false;

uint32_t frameNumber() { return s_frame_probe ? s_frame_probe() : 0; }

void closeDropRun() { s_open_drop_event = -1; }

void logPort(uint8_t kind, uint8_t port, uint8_t value) {
  uint32_t frame = frameNumber();
  audio_trace_push_event(kind, port, value, frame);
  AudioPortEvent& p = s_port_ring[s_port_count++ & (kAudioTracePortEvents - 1)];
  int line = 0, dot = 0;
  if (s_beam_probe) s_beam_probe(&line, &dot);
  p.sampleClock = audio_trace_clock_now();
  p.frame = frame;
  p.line = static_cast<uint16_t>(line);
  p.hclock = static_cast<uint16_t>(dot);
  p.kind = kind;
  p.port = port;
  p.value = value;
  p.reserved = 0;
}

void openStatsOutput() {
  const char* v = std::getenv("RERIRERIRU_AUDIO_STATS");
  s_stats_mode = 0;
  if (!v || !*v || std::strcmp(v, "0") == 0) return;
  if (std::strcmp(v, "1") == 0) {
    s_stats_out = stderr;
  } else {
    s_stats_out = CreatePlayerFileSaying("audio statistics (RERIRERIRU_AUDIO_STATS)", v, true);
    if (!s_stats_out) return;
  }
  s_stats_mode = 1;
}

void snapshot(uint64_t now) {
  AudioTraceSnap& s = s_snaps[s_stats.snapsWritten++ & (kAudioTraceSnaps - 1)];
  s.wallMs = now;
  s.sampleClock = s_sample_clock;
  s.dropped = s_stats.dropped;
  s.consumed = s_stats.consumed;
  s.fill = s_stats.lastFill;
  if (s_stats_mode < 0) openStatsOutput();
  if (s_stats_mode != 1) return;
  if (!s_stats_header) {
    std::fputs("# ms produced consumed dropped dropped_audible drop_runs underflows consume_calls occupancy "
               "hiwater prod_cpu prod_audio missing_frames priming\n",
               s_stats_out);
    s_stats_header = true;
  }
  std::fprintf(s_stats_out, "%llu %llu %llu %llu %llu %llu %llu %llu %u %u %llu %llu %llu %llu\n",
               (unsigned long long)now, (unsigned long long)s_sample_clock, (unsigned long long)s_stats.consumed,
               (unsigned long long)s_stats.dropped, (unsigned long long)s_stats.droppedAudible,
               (unsigned long long)s_stats.dropRuns, (unsigned long long)s_stats.underflows,
               (unsigned long long)s_stats.consumeCalls, s_stats.lastFill, s_stats.hiWater,
               (unsigned long long)s_stats.producedCpu, (unsigned long long)s_stats.producedAudio,
               (unsigned long long)s_stats.missingFrames, (unsigned long long)s_stats.primingBlocks);
  std::fflush(s_stats_out);
}

// After a sample: the wall clock is looked at every 32nd one (about once a
// millisecond), and a snapshot taken once a second.
void snapshotCheck() {
  if ((s_sample_clock & 31) != 0 && s_any_snap) return;
  uint64_t now = audio_trace_wall_ms();
  if (!s_any_snap || now - s_last_snap_ms >= 1000) {
    s_any_snap = true;
    s_last_snap_ms = now;
    snapshot(now);
  }
}

// Counts the samples recorded in line, in runs up to each sample after which
// a snapshot may be due, so every figure a snapshot holds is the one it would
// have held sample by sample.
void settleSamples() {
  AudioTraceSampleRun& r = g_audio_trace_samples;
  const uint32_t n = r.pending;
  if (n == 0) return;
  r.pending = 0;
  closeDropRun();  // a kept sample closes a run of drops
  uint64_t* produced = s_producer == 1 ? &s_stats.producedCpu : s_producer == 2 ? &s_stats.producedAudio : nullptr;
  for (uint32_t i = 0; i < n;) {
    // The last sample of this run: the next one after which the clock is a
    // multiple of 32, or this one while no snapshot was ever taken.
    uint32_t j = s_any_snap ? i + ((0u - static_cast<uint32_t>(s_sample_clock) - 1u) & 31u) : i;
    const bool check = j < n;
    if (!check) j = n - 1;
    s_sample_clock += j - i + 1;
    s_stats.sampleClock = s_sample_clock;
    if (produced) *produced += j - i + 1;
    for (uint32_t k = i; k <= j; k++)
      if (r.fills[k] > s_stats.hiWater) s_stats.hiWater = r.fills[k];
    s_stats.lastFill = r.fills[j];
    if (check) snapshotCheck();
    i = j + 1;
  }
}
}  // namespace

AudioTraceSampleRun g_audio_trace_samples = {};

static uint64_t real_wall_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}
static uint64_t (*s_wall_clock)() = real_wall_ms;

uint64_t audio_trace_wall_ms() { return s_wall_clock(); }
void audio_trace_set_clock(uint64_t (*now_ms)()) { s_wall_clock = now_ms ? now_ms : real_wall_ms; }

uint64_t audio_trace_wall_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

void audio_trace_sample_slow(int16_t left, int16_t right, bool dropped, uint32_t fill) {
  settleSamples();
  int16_t* h = g_audio_trace_samples.pcm[s_sample_clock & (kAudioTracePcmFrames - 1)];
  h[0] = left;
  h[1] = right;
  if (dropped) {
    if (s_open_drop_event < 0 || s_stats.eventsWritten - static_cast<uint64_t>(s_open_drop_event) > kAudioTraceEvents) {
      s_open_drop_event = static_cast<int64_t>(audio_trace_push_event(kAudioEvDropRun, 0, 0, 1));
      s_stats.dropRuns++;
    } else {
      s_events[static_cast<uint64_t>(s_open_drop_event) & (kAudioTraceEvents - 1)].arg++;
    }
    s_stats.dropped++;
    if (left < -256 || left > 256 || right < -256 || right > 256) s_stats.droppedAudible++;
  } else {
    closeDropRun();
  }
  s_sample_clock++;
  s_stats.sampleClock = s_sample_clock;
  if (s_producer == 1) s_stats.producedCpu++;
  else if (s_producer == 2) s_stats.producedAudio++;
  if (fill > s_stats.hiWater) s_stats.hiWater = fill;
  s_stats.lastFill = fill;
  g_audio_trace_samples.next = static_cast<uint32_t>(s_sample_clock);
  snapshotCheck();
  g_audio_trace_samples.room = kAudioTraceSampleRun;
}

void audio_trace_on_consume(uint32_t, uint32_t frames, uint32_t unreadAfter) {
  settleSamples();
  audio_trace_push_event(kAudioEvConsume, 0, 0, unreadAfter);
  s_stats.consumeCalls++;
  s_stats.consumed += frames;
  s_stats.lastFill = unreadAfter;
  if (frames > s_max_consume_chunk) s_max_consume_chunk = frames;
  closeDropRun();
}

void audio_trace_on_cpu_port_write(uint8_t port, uint8_t value) {
  port &= 3;
  s_stats.cpuPortWrites++;
  logPort(kAudioEvCpuPortWrite, port, value);
}

void audio_trace_on_cpu_port_apply(uint8_t port, uint8_t value) {
  port &= 3;
  PortFilter& f = s_ports[port];
  if (f.pending) s_stats.portOverwrites[port]++;
  f.pending = value != 0;
  f.spcReadFresh = true;
  logPort(kAudioEvCpuPortApply, port, value);
}

void audio_trace_on_spc_port_read(uint8_t port, uint8_t value) {
  port &= 3;
  PortFilter& f = s_ports[port];
  s_stats.spcPortReads++;
  f.pending = false;
  if (f.spcReadFresh || value != f.lastSpcRead) {
    f.spcReadFresh = false;
    f.lastSpcRead = value;
    s_stats.spcPortReadsLogged++;
    logPort(kAudioEvSpcPortRead, port, value);
  }
}

void audio_trace_on_spc_port_reads_repeated(uint8_t port, uint64_t count) {
  s_ports[port & 3].pending = false;
  s_stats.spcPortReads += count;
}

void audio_trace_on_spc_port_write(uint8_t port, uint8_t value) {
  port &= 3;
  PortFilter& f = s_ports[port];
  s_stats.spcPortWrites++;
  f.cpuReadFresh = true;
  if (value != f.lastSpcWrite) {
    f.lastSpcWrite = value;
    logPort(kAudioEvSpcPortWrite, port, value);
  }
}

void audio_trace_on_cpu_port_read(uint8_t port, uint8_t value) {
  port &= 3;
  PortFilter& f = s_ports[port];
  if (f.cpuReadFresh || value != f.lastCpuRead) {
    f.cpuReadFresh = false;
    f.lastCpuRead = value;
    s_stats.cpuPortReadsLogged++;
    logPort(kAudioEvCpuPortRead, port, value);
  }
}

void audio_trace_on_fast_forward_discard(uint32_t frames, uint32_t fill) {
  settleSamples();
  s_stats.fastForwardDiscarded += frames;
  s_stats.lastFill = fill;
}

void audio_trace_on_output_underflow(uint32_t fill, uint32_t missingFrames) {
  settleSamples();
  s_stats.underflows++;
  s_stats.missingFrames += missingFrames;
  s_stats.lastFill = fill;
}

void audio_trace_on_output_priming(uint32_t fill) {
  settleSamples();
  s_stats.primingBlocks++;
  s_stats.lastFill = fill;
}

void audio_trace_on_pace(int held, uint64_t cycles) {
  s_stats.paceCalls++;
  s_stats.paceCycles += cycles;
  s_stats.paceHeld = held ? 1 : 0;
}

void audio_trace_on_guest_sync(int frameBoundary, uint64_t cycles) {
  if (frameBoundary) s_stats.syncFrameCycles += cycles;
  else s_stats.syncPortCycles += cycles;
}

void audio_trace_set_producer(int tag) {
  settleSamples();  // the samples so far count for the producer they came from
  s_producer = tag;
}
void audio_trace_set_beam_probe(AudioBeamProbe probe) { s_beam_probe = probe; }
void audio_trace_set_frame_probe(AudioFrameProbe probe) { s_frame_probe = probe; }

void audio_trace_on_shadow_div(double left, double right) {
  double l = left < 0 ? -left : left, r = right < 0 ? -right : right;
  double m = l > r ? l : r;
  if (m > s_stats.shadowDivMax) s_stats.shadowDivMax = m;
  s_stats.shadowDivCount++;
  s_stats.shadowDivSumSq += (left * left + right * right) / 2;
}

void audio_trace_on_faithful_div(double x) {
  double a = x < 0 ? -x : x;
  if (a > s_stats.faithfulDivMax) s_stats.faithfulDivMax = a;
  s_stats.faithfulDivCount++;
  s_stats.faithfulDivSumSq += x * x;
}

void audio_trace_on_brr_compare(double diff, int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5,
                                int32_t v6) {
  double a = diff < 0 ? -diff : diff;
  if (a > s_stats.brrDiffMax) s_stats.brrDiffMax = a;
  s_stats.brrCount++;
  s_stats.brrSumSq += diff * diff;
  if (a > 0 && !s_stats.brrFirstMismatch) {
    s_stats.brrFirstMismatch = true;
    int32_t v[7] = {v0, v1, v2, v3, v4, v5, v6};
    std::memcpy(s_stats.brrFirst, v, sizeof v);
  }
}

void audio_trace_on_echo_div(double x) {
  double a = x < 0 ? -x : x;
  if (a > s_stats.echoDivMax) s_stats.echoDivMax = a;
  s_stats.echoDivCount++;
  s_stats.echoDivSumSq += x * x;
}

uint32_t audio_trace_copy_port_events(uint64_t from, uint32_t max, AudioPortEvent* out, uint64_t* oldestOut,
                                      uint64_t* totalOut) {
  RtlApuLock();
  uint64_t total = s_port_count;
  uint64_t oldest = total > kAudioTracePortEvents ? total - kAudioTracePortEvents : 0;
  uint32_t n = 0;
  for (uint64_t i = from > oldest ? from : oldest; i < total && n < max; i++)
    out[n++] = s_port_ring[i & (kAudioTracePortEvents - 1)];
  if (oldestOut) *oldestOut = oldest;
  if (totalOut) *totalOut = total;
  RtlApuUnlock();
  return n;
}

uint32_t audio_trace_copy_events(uint64_t from, uint32_t max, AudioTraceEvent* out, uint64_t* oldestOut) {
  RtlApuLock();
  settleSamples();
  uint64_t total = s_stats.eventsWritten;
  uint64_t oldest = total > kAudioTraceEvents ? total - kAudioTraceEvents : 0;
  uint32_t n = 0;
  for (uint64_t i = from > oldest ? from : oldest; i < total && n < max; i++)
    out[n++] = s_events[i & (kAudioTraceEvents - 1)];
  if (oldestOut) *oldestOut = oldest;
  RtlApuUnlock();
  return n;
}

uint32_t audio_trace_copy_snaps(uint64_t from, uint32_t max, AudioTraceSnap* out, uint64_t* oldestOut) {
  RtlApuLock();
  settleSamples();
  uint64_t total = s_stats.snapsWritten;
  uint64_t oldest = total > kAudioTraceSnaps ? total - kAudioTraceSnaps : 0;
  uint32_t n = 0;
  for (uint64_t i = from > oldest ? from : oldest; i < total && n < max; i++)
    out[n++] = s_snaps[i & (kAudioTraceSnaps - 1)];
  if (oldestOut) *oldestOut = oldest;
  RtlApuUnlock();
  return n;
}

void audio_trace_get_stats(AudioTraceStats* out) {
  RtlApuLock();
  settleSamples();
  *out = s_stats;
  RtlApuUnlock();
}

void audio_trace_sample_clocks(uint64_t* producedOut, uint64_t* consumedOut) {
  RtlApuLock();
  settleSamples();
  if (producedOut) *producedOut = s_sample_clock;
  if (consumedOut) *consumedOut = s_stats.consumed;
  RtlApuUnlock();
}

uint32_t audio_trace_consume_quantum() {
  RtlApuLock();
  uint32_t q = s_max_consume_chunk > 534 ? s_max_consume_chunk : 534;
  RtlApuUnlock();
  return q;
}

int audio_trace_dump_wav(const char* path, int64_t firstSample, uint64_t count, uint64_t* firstOut,
                         uint64_t* countOut) {
  if (firstOut) *firstOut = 0;
  if (countOut) *countOut = 0;
  if (!path || !*path) return -1;
  uint64_t room = count == 0 || count > kAudioTracePcmFrames ? kAudioTracePcmFrames : count;
  int16_t* frames = static_cast<int16_t*>(std::malloc(room * 4));
  if (!frames) {
    std::fprintf(stderr, "audio_trace_dump_wav: out of memory for %llu samples\n", (unsigned long long)room);
    return -1;
  }
  RtlApuLock();
  settleSamples();
  uint64_t clock = s_sample_clock;
  uint64_t first = clock > kAudioTracePcmFrames ? clock - kAudioTracePcmFrames : 0;
  if (firstSample >= 0 && static_cast<uint64_t>(firstSample) > first)
    first = static_cast<uint64_t>(firstSample) < clock ? static_cast<uint64_t>(firstSample) : clock;
  uint64_t available = clock - first;
  uint64_t n = count == 0 ? (available < kAudioTracePcmFrames ? available : kAudioTracePcmFrames)
                          : (count < available ? count : available);
  if (n > room) n = room;
  for (uint64_t i = 0; i < n; i++) {
    const int16_t* h = g_audio_trace_samples.pcm[(first + i) & (kAudioTracePcmFrames - 1)];
    frames[2 * i] = h[0];
    frames[2 * i + 1] = h[1];
  }
  RtlApuUnlock();

  std::FILE* f = CreatePlayerFileSaying("audio_trace_dump_wav", path);
  if (!f) {
    std::free(frames);
    return -1;
  }
  uint8_t hdr[44];
  auto le32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; i++) hdr[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto le16 = [&](int at, uint16_t v) {
    hdr[at] = v & 0xFF;
    hdr[at + 1] = v >> 8;
  };
  uint32_t dataLen = static_cast<uint32_t>(n * 4);
  std::memcpy(hdr, "RIFF", 4);
  le32(4, dataLen + 36);
  std::memcpy(hdr + 8, "WAVEfmt ", 8);
  le32(16, 16);
  le16(20, 1);
  le16(22, 2);
  le32(24, 32040);
  le32(28, 128160);
  le16(32, 4);
  le16(34, 16);
  std::memcpy(hdr + 36, "data", 4);
  le32(40, dataLen);
  bool ok = std::fwrite(hdr, 1, sizeof hdr, f) == sizeof hdr;
  for (uint64_t i = 0; ok && i < n; i++) {
    uint8_t b[4];
    for (int c = 0; c < 2; c++) {
      uint16_t u = static_cast<uint16_t>(frames[2 * i + c]);
      b[2 * c] = u & 0xFF;
      b[2 * c + 1] = u >> 8;
    }
    ok = std::fwrite(b, 1, 4, f) == 4;
  }
  std::free(frames);
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "audio_trace_dump_wav: write failed for %s\n", path);
    std::remove(path);
    return -1;
  }
  if (firstOut) *firstOut = first;
  if (countOut) *countOut = n;
  return 0;
}

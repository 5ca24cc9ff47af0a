// DSP-1: record, firmware search, uPD77C25 interpreter, host ports, clock and
// save state. The firmware-free command set lives in dsp1_hle.cpp.
#include "snes/coproc/dsp1.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/state_stream.h"
#include "snes/coproc/snes_file_names.h"
#include "base/player_files.h"

static constexpr uint64_t kMasterHz = 21477272;
static constexpr uint64_t kDsp1Hz = 7600000;
// A forward jump of more than this much master time in one catch-up is a
// discontinuity (a loaded state, a late first sync), not elapsed guest time:
// running it would stall the emulation thread for the jump's length.
static constexpr uint64_t kMaxCatchupMaster = 4 * kMasterHz;

static bool s_trace_looked_up = false;
static bool s_trace_on = false;
static bool s_guard_reported = false;

static bool dsp1_trace_enabled() {
  if (!s_trace_looked_up) {
    s_trace_looked_up = true;
    const char* v = std::getenv("RERIRERIRU_DSP1_TIMING_TRACE");
    s_trace_on = v && v[0] == '1';
  }
  return s_trace_on;
}

static void dsp1_clear_registers(Dsp1* d) {
  std::memset(d->stack, 0, sizeof d->stack);
  d->pc = d->rp = d->dp = 0;
  d->sp = 0;
  d->si = d->so = 0;
  d->k = d->l = d->m = d->n = 0;
  d->a = d->b = d->tr = d->trb = d->dr = 0;
  d->p0 = d->p1 = d->ei = d->sic = d->soc = d->drc = d->dma = d->drs = 0;
  d->usf0 = d->usf1 = d->rqm = d->siak = d->soak = 0;
  d->fa = Dsp1Flags{};
  d->fb = Dsp1Flags{};
  d->cycle_budget = 0;
  d->clock_remainder = 0;
  d->last_sync = 0;
}

Dsp1* dsp1_create() {
  return static_cast<Dsp1*>(std::calloc(1, sizeof(Dsp1)));
}

void dsp1_destroy(Dsp1* dsp1) { std::free(dsp1); }

int dsp1_load_firmware_bytes(Dsp1* d, const uint8_t* bytes, uint32_t size, const char* name) {
  if (!d || !bytes) return 0;
  if (size != kDsp1FirmwareBytes) {
    std::fprintf(stderr, "[dsp1] %s is %u bytes, expected 8192 - ignoring\n", name ? name : "(memory)",
                 size);
    return 0;
  }
  uint32_t le = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
  uint32_t be = bytes[0] << 16 | bytes[1] << 8 | bytes[2];
  bool little;
  if (le == 0x97C000) little = true;
  else if (be == 0x97C000) little = false;
  else little = (le >> 22) == 3 || bytes[0] < 0xC0;
  for (int i = 0; i < 2048; i++) {
    const uint8_t* w = bytes + i * 3;
    d->program_rom[i] = little ? (w[0] | w[1] << 8 | w[2] << 16) : (w[0] << 16 | w[1] << 8 | w[2]);
  }
  for (int i = 0; i < 1024; i++) {
    const uint8_t* w = bytes + 6144 + i * 2;
    d->data_rom[i] = static_cast<uint16_t>(little ? (w[0] | w[1] << 8) : (w[0] << 8 | w[1]));
  }
  d->firmware_loaded = 1;
  dsp1_clear_registers(d);
  if (d->hle_mode) dsp1_hle_block_reset(d);
  std::fprintf(stderr, "[dsp1] loaded %s (%s firmware byte order)\n", name ? name : "(memory)",
               little ? "little-endian" : "reversed");
  return 1;
}

int dsp1_load_firmware_file(Dsp1* d, const char* path) {
  if (!d || !path || !path[0]) return 0;
  std::string why;
  std::FILE* f = FopenPlayerFile(path, (size_t)-1, &why);
  if (!f) {
    SayPlayerFileRefused("[dsp1]", path, why, nullptr);
    return 0;
  }
  std::vector<uint8_t> buf(kDsp1FirmwareBytes);
  size_t got = std::fread(buf.data(), 1, buf.size(), f);
  uint8_t extra;
  if (got == buf.size() && std::fread(&extra, 1, 1, f) == 1) got = buf.size() + 1;
  std::fclose(f);
  if (got != kDsp1FirmwareBytes) {
    std::fprintf(stderr, "[dsp1] %s is %u bytes, expected 8192 - ignoring\n", path,
                 static_cast<unsigned>(got));
    return 0;
  }
  return dsp1_load_firmware_bytes(d, buf.data(), static_cast<uint32_t>(got), path);
}

static int dsp1_try_name(Dsp1* d, const std::string& path) {
  return snes_try_name_variants(path, [d](const std::string& p) { return dsp1_load_firmware_file(d, p.c_str()); });
}

int dsp1_load_firmware(Dsp1* d, const char* rom_path) {
  if (!d) return 0;
  d->firmware_loaded = 0;
  d->hle_mode = 0;
  const char* env = std::getenv("RERIRERIRU_DSP1_ROM");
  if (env && env[0] && dsp1_try_name(d, env)) return 1;
  static const char* const kNames[] = {"dsp1b.rom", "dsp1.rom", "dsp1.bin",
                                       "firmware/dsp1b.rom", "firmware/dsp1.rom", "firmware/dsp1.bin"};
  for (const char* name : kNames)
    if (dsp1_try_name(d, name)) return 1;
  if (rom_path && std::strlen(rom_path) < 1004) {
    std::string dir = rom_path;
    size_t cut = dir.find_last_of("/\\");
    dir = cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
    for (int i = 0; i < 3; i++)
      if (dsp1_try_name(d, dir + kNames[i])) return 1;
  }
  dsp1_clear_registers(d);
  d->hle_mode = 1;
  dsp1_hle_block_reset(d);
  std::fprintf(stderr,
               "[dsp1] no firmware found; using firmware-free HLE. Unverified commands stop execution and "
               "request firmware.\n");
  return 0;
}

void dsp1_reset(Dsp1* d) {
  if (!d) return;
  dsp1_clear_registers(d);
  if (d->hle_mode) dsp1_hle_block_reset(d);
}

uint16_t dsp1_status(const Dsp1* d) {
  if (!d) return 0;
  return static_cast<uint16_t>(d->rqm << 15 | d->usf1 << 14 | d->usf0 << 13 | (d->drc ? 0 : d->drs) << 12 |
                               d->dma << 11 | d->drc << 10 | d->soc << 9 | d->sic << 8 | d->ei << 7 |
                               d->p1 << 1 | d->p0);
}

static void dsp1_write_sr(Dsp1* d, uint16_t v) {
  d->drs = d->drc ? 0 : d->drs;
  d->p0 = v & 1;
  d->p1 = v >> 1 & 1;
  d->ei = v >> 7 & 1;
  d->sic = v >> 8 & 1;
  d->soc = v >> 9 & 1;
  d->drc = v >> 10 & 1;
  d->dma = v >> 11 & 1;
  d->usf0 = v >> 13 & 1;
  d->usf1 = v >> 14 & 1;
}

static uint16_t dsp1_source(Dsp1* d, uint32_t src) {
  switch (src) {
    case 0: return d->trb;
    case 1: return d->a;
    case 2: return d->b;
    case 3: return d->tr;
    case 4: return d->dp;
    case 5: return d->rp;
    case 6: return d->data_rom[d->rp & 0x3FF];
    case 7: return d->fa.s1 ? 0x7FFF : 0x8000;
    case 8: d->rqm = 1; return d->dr;
    case 9: return d->dr;
    case 10: return dsp1_status(d);
    case 11: return d->si;
    case 12: return d->si;
    case 13: return static_cast<uint16_t>(d->k);
    case 14: return static_cast<uint16_t>(d->l);
    default: return d->data_ram[d->dp & 0xFF];
  }
}

static void dsp1_dest(Dsp1* d, uint32_t dst, uint16_t v) {
  switch (dst) {
    case 0: break;
    case 1: d->a = v; break;
    case 2: d->b = v; break;
    case 3: d->tr = v; break;
    case 4: d->dp = v & 0xFF; break;
    case 5: d->rp = v & 0x3FF; break;
    case 6: d->dr = v; d->rqm = 1; break;
    case 7: dsp1_write_sr(d, v); break;
    case 8: d->so = v; break;
    case 9: d->so = v; break;
    case 10: d->k = static_cast<int16_t>(v); break;
    case 11: d->k = static_cast<int16_t>(v); d->l = static_cast<int16_t>(d->data_rom[d->rp & 0x3FF]); break;
    case 12: d->l = static_cast<int16_t>(v); d->k = static_cast<int16_t>(d->data_ram[(d->dp | 0x40) & 0xFF]); break;
    case 13: d->l = static_cast<int16_t>(v); break;
    case 14: d->trb = v; break;
    default: d->data_ram[d->dp & 0xFF] = v; break;
  }
}

static void dsp1_alu(Dsp1* d, uint32_t code, uint32_t asl, uint16_t p) {
  uint16_t& acc = asl ? d->b : d->a;
  Dsp1Flags& f = asl ? d->fb : d->fa;
  uint32_t k = (asl ? d->fa : d->fb).c;
  uint32_t x = acc;
  uint32_t r = 0;
  uint8_t carry = 0;
  bool arith = false;
  uint32_t q = p;
  switch (code) {
    case 1: r = x | q; break;
    case 2: r = x & q; break;
    case 3: r = x ^ q; break;
    case 4: r = x - q; carry = x < q; arith = true; break;
    case 5: r = x + q; carry = r > 0xFFFF; arith = true; break;
    case 6: r = x - q - k; carry = x < q + k; arith = true; break;
    case 7: r = x + q + k; carry = r > 0xFFFF; arith = true; break;
    case 8: q = 1; r = x - 1; carry = x < 1; arith = true; break;
    case 9: q = 1; r = x + 1; carry = r > 0xFFFF; arith = true; break;
    case 10: r = ~x; break;
    case 11: r = (x >> 1) | (x & 0x8000); carry = x & 1; break;
    case 12: r = (x << 1) | k; carry = x >> 15 & 1; break;
    case 13: r = (x << 2) | 3; break;
    case 14: r = (x << 4) | 15; break;
    default: r = (x >> 8) | (x << 8); break;
  }
  r &= 0xFFFF;
  uint8_t s0 = r >> 15 & 1;
  uint8_t old_ov1 = f.ov1;
  f.c = carry;
  f.z = (code == 13 || code == 14) ? 0 : (r == 0);
  if (!old_ov1) f.s1 = s0;
  f.s0 = s0;
  if (arith) {
    bool sub = code == 4 || code == 6 || code == 8;
    uint32_t ov = sub ? ((x ^ q) & (x ^ r)) : ((x ^ r) & (q ^ r));
    f.ov0 = ov >> 15 & 1;
    if (f.ov0) f.ov1 = old_ov1 ? (f.s1 == s0) : 1;
  } else {
    f.ov0 = 0;
    f.ov1 = 0;
  }
  acc = static_cast<uint16_t>(r);
}

static bool dsp1_branch(const Dsp1* d, uint32_t code, uint8_t rqm_before) {
  switch (code) {
    case 0x080: return !d->fa.c;
    case 0x082: return d->fa.c;
    case 0x084: return !d->fb.c;
    case 0x086: return d->fb.c;
    case 0x088: return !d->fa.z;
    case 0x08A: return d->fa.z;
    case 0x08C: return !d->fb.z;
    case 0x08E: return d->fb.z;
    case 0x090: return !d->fa.ov0;
    case 0x092: return d->fa.ov0;
    case 0x094: return !d->fb.ov0;
    case 0x096: return d->fb.ov0;
    case 0x098: return !d->fa.ov1;
    case 0x09A: return d->fa.ov1;
    case 0x09C: return !d->fb.ov1;
    case 0x09E: return d->fb.ov1;
    case 0x0A0: return !d->fa.s0;
    case 0x0A2: return d->fa.s0;
    case 0x0A4: return !d->fb.s0;
    case 0x0A6: return d->fb.s0;
    case 0x0A8: return !d->fa.s1;
    case 0x0AA: return d->fa.s1;
    case 0x0AC: return !d->fb.s1;
    case 0x0AE: return d->fb.s1;
    case 0x0B0: return (d->dp & 0xF) == 0;
    case 0x0B1: return (d->dp & 0xF) != 0;
    case 0x0B2: return (d->dp & 0xF) == 0xF;
    case 0x0B3: return (d->dp & 0xF) != 0xF;
    case 0x0B4: return !d->siak;
    case 0x0B6: return d->siak;
    case 0x0B8: return !d->soak;
    case 0x0BA: return d->soak;
    case 0x0BC: return !rqm_before;
    case 0x0BE: return rqm_before;
    case 0x100: case 0x101: return true;
    default: return false;
  }
}

static bool dsp1_known_command(uint8_t command, int* params) {
  return dsp1_hle_command_shape(command, params, nullptr);
}

static void dsp1_trace_rqm_rise(Dsp1* d) {
  unsigned long long cycles = d->instructions - d->trace_stage_start;
  std::fprintf(stderr, "[dsp1-timing] command=%02x stage=%u dsp_cycles=%llu\n", d->trace_command,
               d->trace_stage, cycles);
  int params = 0;
  if (dsp1_known_command(d->trace_command, &params) && d->trace_stage == params + 1) {
    std::fprintf(stderr, "[dsp1-compute] command=%02x input=", d->trace_command);
    for (int i = 0; i < d->trace_input_count; i++)
      std::fprintf(stderr, "%s%04x", i ? "," : "", d->trace_inputs[i]);
    std::fprintf(stderr, " dsp_cycles=%llu\n", cycles);
  }
}

static void dsp1_step(Dsp1* d) {
  uint32_t w = d->program_rom[d->pc & 0x7FF] & 0xFFFFFF;
  d->pc = (d->pc + 1) & 0x7FF;
  uint8_t rqm_before = d->rqm;
  bool rqm_jump = false;
  switch (w >> 22) {
    case 0:
    case 1: {
      uint16_t v = dsp1_source(d, w >> 4 & 0xF);
      uint32_t alu = w >> 16 & 0xF;
      if (alu) {
        uint16_t p;
        switch (w >> 20 & 3) {
          case 0: p = d->data_ram[d->dp & 0xFF]; break;
          case 1: p = v; break;
          case 2: p = static_cast<uint16_t>(d->m); break;
          default: p = static_cast<uint16_t>(d->n); break;
        }
        dsp1_alu(d, alu, w >> 15 & 1, p);
      }
      uint32_t dst = w & 0xF;
      dsp1_dest(d, dst, v);
      if (dst != 4) {
        uint32_t lo = d->dp & 0xF;
        switch (w >> 13 & 3) {
          case 1: lo = (lo + 1) & 0xF; break;
          case 2: lo = (lo - 1) & 0xF; break;
          case 3: lo = 0; break;
          default: break;
        }
        d->dp = static_cast<uint16_t>(((d->dp & 0xF0) | lo) ^ ((w >> 9 & 0xF) << 4)) & 0xFF;
      }
      if (dst != 5 && (w >> 8 & 1)) d->rp = (d->rp - 1) & 0x3FF;
      if (w >> 22 == 1) {
        d->sp = (d->sp - 1) & 0xF;
        d->pc = d->stack[d->sp] & 0x7FF;
      }
      break;
    }
    case 2: {
      uint32_t code = w >> 13 & 0x1FF;
      uint16_t target = w >> 2 & 0x7FF;
      rqm_jump = code == 0x0BC || code == 0x0BE;
      if (code == 0x000) {
        d->pc = d->so & 0x7FF;
      } else if (code == 0x140 || code == 0x141) {
        d->stack[d->sp & 0xF] = d->pc;
        d->sp = (d->sp + 1) & 0xF;
        d->pc = target;
      } else if (dsp1_branch(d, code, rqm_before)) {
        d->pc = target;
      }
      break;
    }
    default:
      dsp1_dest(d, w & 0xF, static_cast<uint16_t>(w >> 6));
      break;
  }
  int32_t prod = int32_t(d->k) * int32_t(d->l);
  d->m = static_cast<int16_t>(prod >> 15);
  d->n = static_cast<int16_t>(static_cast<uint32_t>(prod) << 1);
  d->instructions++;
  if (!rqm_jump && !rqm_before && d->rqm && dsp1_trace_enabled()) dsp1_trace_rqm_rise(d);
}

void dsp1_sync(Dsp1* d, uint64_t now) {
  if (!d || d->running) return;
  if (now <= d->last_sync) {
    d->last_sync = now;
    return;
  }
  uint64_t delta = now - d->last_sync;
  d->last_sync = now;
  if (delta > kMaxCatchupMaster) {
    std::fprintf(stderr, "[dsp1] clock jumped %llu master cycles ahead; re-anchoring\n",
                 static_cast<unsigned long long>(delta));
    d->clock_remainder = 0;
    return;
  }
  uint64_t scaled = delta * kDsp1Hz + d->clock_remainder;
  uint64_t elapsed = scaled / kMasterHz;
  d->clock_remainder = static_cast<uint32_t>(scaled % kMasterHz);
  if (d->hle_mode) {
    dsp1_hle_elapse(d, elapsed);
    return;
  }
  d->cycle_budget += static_cast<int64_t>(elapsed);
  if (d->cycle_budget <= 0) return;
  d->running = 1;
  int64_t guard = d->cycle_budget + 4096;
  while (d->cycle_budget > 0) {
    if (--guard <= 0) {
      if (!s_guard_reported) {
        s_guard_reported = true;
        std::fprintf(stderr, "[dsp1] sync guard tripped; DSP is not converging\n");
      }
      d->cycle_budget = 0;
      break;
    }
    if (!d->firmware_loaded) {
      if (d->missing_firmware_reports++ == 0)
        std::fprintf(stderr,
                     "[dsp1] firmware missing; DSP-1 will not execute. Set RERIRERIRU_DSP1_ROM or place "
                     "dsp1b.rom/dsp1.rom nearby.\n");
      d->cycle_budget = 0;
      break;
    }
    dsp1_step(d);
    d->cycle_budget--;
  }
  d->running = 0;
}

static void dsp1_trace_advance(Dsp1* d) {
  if (!dsp1_trace_enabled()) return;
  d->trace_stage++;
  d->trace_stage_start = d->instructions;
}

uint8_t dsp1_read(Dsp1* d, int port) {
  if (!d) return 0;
  d->host_reads++;
  if (port & 1) return static_cast<uint8_t>(dsp1_status(d) >> 8);
  if (d->hle_mode) return dsp1_hle_read_data(d, d->last_sync);
  if (d->drc) {
    d->rqm = 0;
    return static_cast<uint8_t>(d->dr);
  }
  if (!d->drs) {
    d->drs = 1;
    return static_cast<uint8_t>(d->dr);
  }
  d->rqm = 0;
  d->drs = 0;
  dsp1_trace_advance(d);
  return static_cast<uint8_t>(d->dr >> 8);
}

void dsp1_write(Dsp1* d, int port, uint8_t value) {
  if (!d || (port & 1)) return;
  d->host_writes++;
  if (d->hle_mode) {
    dsp1_hle_write_data(d, value, d->last_sync);
    return;
  }
  if (d->drc) {
    if (d->rqm) {
      d->command_counts[value]++;
      d->trace_command = value;
      d->trace_stage = 0;
      d->trace_input_count = 0;
    }
    d->rqm = 0;
    d->dr = static_cast<uint16_t>((d->dr & 0xFF00) | value);
    dsp1_trace_advance(d);
    return;
  }
  if (!d->drs) {
    d->dr = static_cast<uint16_t>((d->dr & 0xFF00) | value);
    d->drs = 1;
    return;
  }
  d->dr = static_cast<uint16_t>((d->dr & 0x00FF) | value << 8);
  d->rqm = 0;
  d->drs = 0;
  if (d->trace_input_count < 7) d->trace_inputs[d->trace_input_count++] = d->dr;
  dsp1_trace_advance(d);
}

int dsp1_window_port(uint8_t bank, uint16_t offset) {
  if ((bank & 0x60) != 0 || offset < 0x6000 || offset >= 0x8000) return -1;
  return offset >> 12 & 1;
}

static bool dsp1_hle_block_valid(const Dsp1HleBlock& h) {
  int params = 0, results = 0;
  if (h.phase > kDsp1HleStopped) return false;
  if (h.phase == kDsp1HleReceiving || h.phase == kDsp1HleSending) {
    if (!dsp1_hle_command_shape(h.command, &params, &results)) return false;
    if (h.param_count != params || h.result_count != results) return false;
  }
  return h.param_count <= 7 && h.result_count <= 4 && h.param_index <= 2 * h.param_count &&
         h.result_index <= 2 * h.result_count;
}

static void dsp1_move_hle(StateStream* s, Dsp1HleBlock& h) {
  state_move(s, h.proj.s, sizeof h.proj.s);
  state_field(s, h.proj.ready);
  state_field(s, h.proj.reserved);
  state_move(s, h.params, sizeof h.params);
  state_move(s, h.results, sizeof h.results);
  state_field(s, h.phase);
  state_field(s, h.command);
  state_field(s, h.param_count);
  state_field(s, h.result_count);
  state_field(s, h.param_index);
  state_field(s, h.result_index);
  state_field(s, h.host_wrote);
  state_field(s, h.failed_command);
  state_field(s, h.busy);
  state_move(s, h.saved_params, sizeof h.saved_params);
  state_field(s, h.reserved0);
  state_field(s, h.last_access_master);
  state_field(s, h.last_access_valid);
  state_move(s, h.reserved1, sizeof h.reserved1);
}

static void dsp1_move_flags(StateStream* s, Dsp1Flags& f) {
  state_field(s, f.ov0);
  state_field(s, f.ov1);
  state_field(s, f.z);
  state_field(s, f.c);
  state_field(s, f.s0);
  state_field(s, f.s1);
}

void dsp1_saveload(Dsp1* d, StateStream* s) {
  if (!d || !s) return;
  Dsp1 saved;
  if (!s->save) std::memcpy(&saved, d, sizeof saved);
  uint8_t reserved = 0;
  state_move(s, d->data_ram, sizeof d->data_ram);
  state_move(s, d->stack, sizeof d->stack);
  state_field(s, d->pc);
  state_field(s, d->rp);
  state_field(s, d->dp);
  state_field(s, d->sp);
  state_field(s, reserved);
  state_field(s, d->si);
  state_field(s, d->so);
  state_field(s, d->k);
  state_field(s, d->l);
  state_field(s, d->m);
  state_field(s, d->n);
  state_field(s, d->a);
  state_field(s, d->b);
  state_field(s, d->tr);
  state_field(s, d->trb);
  state_field(s, d->dr);
  uint8_t* bits[13] = {&d->p0, &d->p1, &d->ei, &d->sic, &d->soc, &d->drc, &d->dma,
                       &d->drs, &d->usf0, &d->usf1, &d->rqm, &d->siak, &d->soak};
  for (uint8_t* b : bits) state_field(s, *b);
  state_field(s, reserved);
  dsp1_move_flags(s, d->fa);
  dsp1_move_flags(s, d->fb);
  state_field(s, d->cycle_budget);
  state_field(s, d->clock_remainder);
  dsp1_move_hle(s, d->hle);
  if (s->save) return;
  // A catch-up always runs the budget down to 0, so a saved budget outside
  // one catch-up's worth is damage (and would stall the next catch-up).
  bool budget_ok = d->cycle_budget >= 0 && d->cycle_budget <= int64_t(kMaxCatchupMaster * kDsp1Hz / kMasterHz);
  if (s->fail || !budget_ok || !dsp1_hle_block_valid(d->hle) || d->clock_remainder >= kMasterHz) {
    // A damaged or foreign block must not leave half-loaded state behind.
    std::memcpy(d, &saved, sizeof saved);
    if (!s->fail) {
      std::fprintf(stderr, "[dsp1] save-state block is damaged; keeping the current chip state\n");
      s->fail = true;
    }
    return;
  }
  for (uint8_t* b : bits) *b = *b ? 1 : 0;
  Dsp1Flags* fl[2] = {&d->fa, &d->fb};
  for (Dsp1Flags* f : fl) {
    f->ov0 = !!f->ov0; f->ov1 = !!f->ov1; f->z = !!f->z; f->c = !!f->c; f->s0 = !!f->s0; f->s1 = !!f->s1;
  }
  d->pc &= 0x7FF;
  d->rp &= 0x3FF;
  d->dp &= 0xFF;
  d->sp &= 0xF;
}

uint32_t dsp1_firmware_loaded(const Dsp1* d) { return d ? d->firmware_loaded : 0; }
uint32_t dsp1_hle_active(const Dsp1* d) { return d ? d->hle_mode : 0; }
uint32_t dsp1_hle_failed(const Dsp1* d) { return d && d->hle_mode && d->hle.phase == kDsp1HleStopped; }
uint32_t dsp1_hle_failed_command(const Dsp1* d) { return dsp1_hle_failed(d) ? d->hle.failed_command : 0; }
uint64_t dsp1_instructions_executed(const Dsp1* d) { return d ? d->instructions : 0; }
uint64_t dsp1_host_reads(const Dsp1* d) { return d ? d->host_reads : 0; }
uint64_t dsp1_host_writes(const Dsp1* d) { return d ? d->host_writes : 0; }
uint64_t dsp1_command_count(const Dsp1* d, uint8_t command) { return d ? d->command_counts[command] : 0; }

uint8_t dsp1_read_data_ram(const Dsp1* d, uint32_t address) {
  if (!d) return 0;
  uint16_t w = d->data_ram[address >> 1 & 0xFF];
  return static_cast<uint8_t>((address & 1) ? w >> 8 : w);
}

void dsp1_write_data_ram(Dsp1* d, uint32_t address, uint8_t value) {
  if (!d) return;
  uint16_t& w = d->data_ram[address >> 1 & 0xFF];
  w = static_cast<uint16_t>((address & 1) ? ((w & 0x00FF) | value << 8) : ((w & 0xFF00) | value));
}

#include "services/diag/state_dump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "runtime/core/cpu_state.h"
#include "runtime/core/routine_proof.h"
#include "services/diag/dump_files.h"
#include "snes/audio/audio_trace.h"
#include "snes/machine/cart.h"
#include "snes/machine/dma.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"
#include "snes/coproc/superfx.h"
#include "base/player_files.h"

namespace {
constexpr int kRowPixels = 256;
constexpr size_t kRowBytes = kRowPixels * 4;
constexpr size_t kBmpRowBytes = kRowPixels * 3;
constexpr size_t kPpuWrites = 65536;
constexpr size_t kDmaTransfers = 4096;
constexpr int kGsuJobs = 4096;
constexpr uint32_t kApuEvents = 65536;

struct DumpNames {
  std::string base;  // folder, separator and name
  std::string path(const char* suffix) const { return base + suffix; }
};

struct DumpFile {
  std::FILE* f;
  explicit DumpFile(const std::string& path) : f(CreatePlayerFileSaying("state_dump", path.c_str())) {}
  ~DumpFile() {
    if (f) std::fclose(f);
  }
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;
};
}  // namespace

// Counted outputs: false when the file could not be created or was cut short.
static bool write_counted(const DumpNames& n, const char* suffix, const void* data, size_t length) {
  std::string path = n.path(suffix);
  std::string why;
  DumpWriteResult r = dump_write_file(path.c_str(), data, length, &why);
  if (r != kDumpWritten) std::fprintf(stderr, "state_dump: cannot write %s: %s\n", path.c_str(), why.c_str());
  return r == kDumpWritten;
}

static bool dump_picture(const DumpNames& n, const uint32_t* pixels, int pitch, int column, int height) {
  const size_t rows = (size_t)height;
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[rows * kRowBytes]);
  if (!copy) return false;
  const uint8_t* src = reinterpret_cast<const uint8_t*>(pixels) + 4 * (size_t)column;
  for (size_t y = 0; y < rows; y++)
    std::memcpy(copy.get() + y * kRowBytes, src + y * (size_t)pitch, kRowBytes);
  bool ok = write_counted(n, ".fb.bgrx", copy.get(), rows * kRowBytes);

  DumpFile bmp(n.path(".fb.bmp"));
  if (!bmp.f) return false;
  uint8_t header[54];
  dump_bmp_header(header, kRowPixels, height, 24, (uint32_t)(rows * kBmpRowBytes));
  std::fwrite(header, 1, sizeof header, bmp.f);
  std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[kBmpRowBytes]);
  if (!line) return ok;
  for (size_t y = rows; y-- > 0;) {
    const uint8_t* s = copy.get() + y * kRowBytes;
    for (int x = 0; x < kRowPixels; x++) std::memcpy(line.get() + 3 * x, s + 4 * x, 3);
    std::fwrite(line.get(), 1, kBmpRowBytes, bmp.f);
  }
  return ok;
}

static void put_words(uint8_t* out, const uint16_t* words, size_t count) {
  for (size_t i = 0; i < count; i++) {
    out[2 * i] = (uint8_t)words[i];
    out[2 * i + 1] = (uint8_t)(words[i] >> 8);
  }
}

static bool dump_video_memories(const DumpNames& n, const Ppu* ppu) {
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[sizeof ppu->vram]);
  if (!bytes) return false;
  put_words(bytes.get(), ppu->vram, 0x8000);
  bool ok = write_counted(n, ".vram.bin", bytes.get(), sizeof ppu->vram);
  put_words(bytes.get(), ppu->cgram, 256);
  ok = write_counted(n, ".cgram.bin", bytes.get(), 512) && ok;
  put_words(bytes.get(), ppu->oam, 256);
  std::memcpy(bytes.get() + 512, ppu->high_oam, 32);
  ok = write_counted(n, ".oam.bin", bytes.get(), 544) && ok;
  return ok;
}

static void dump_regs(const DumpNames& n, const Ppu* ppu, uint32_t frame) {
  DumpFile out(n.path(".regs.json"));
  if (!out.f || !ppu) return;
  std::FILE* f = out.f;
  const PpuRegs& r = ppu->regs;
  std::fprintf(f, "{\n  \"frame\": %u,\n", frame);
  std::fprintf(f, "  \"inidisp\": %u, \"obsel\": %u, \"bgmode\": %u, \"mosaic\": %u,\n", r.inidisp, r.obsel,
               r.bgmode, r.mosaic);
  std::fprintf(f, "  \"bgsc\": [%u, %u, %u, %u], \"bg_tile_adr\": %u,\n", r.bgsc[0], r.bgsc[1], r.bgsc[2],
               r.bgsc[3], r.bg12nba + 256u * r.bg34nba);
  std::fprintf(f, "  \"hscroll\": [%u, %u, %u, %u], \"vscroll\": [%u, %u, %u, %u],\n", r.hofs[0], r.hofs[1],
               r.hofs[2], r.hofs[3], r.vofs[0], r.vofs[1], r.vofs[2], r.vofs[3]);
  std::fprintf(f, "  \"m7sel\": %u, \"setini\": %u, \"m7matrix\": [%d, %d, %d, %d, %d, %d, %d, %d],\n",
               r.m7sel, r.setini, r.m7matrix[0], r.m7matrix[1], r.m7matrix[2], r.m7matrix[3], (int16_t)r.m7x,
               (int16_t)r.m7y, (int16_t)r.m7hofs, (int16_t)r.m7vofs);
  std::fprintf(f, "  \"fixed_color\": %u, \"windowsel\": %u, \"wbgobjlog\": %u,\n", r.fixed_color,
               r.w12sel + 256u * r.w34sel + 65536u * r.wobjsel, r.wbglog + 256u * r.wobjlog);
  std::fprintf(f, "  \"window\": [%u, %u, %u, %u],\n", r.wh[0], r.wh[1], r.wh[2], r.wh[3]);
  std::fprintf(f, "  \"tm\": %u, \"ts\": %u, \"tmw\": %u, \"tsw\": %u,\n", r.tm, r.ts, r.tmw, r.tsw);
  std::fprintf(f, "  \"cgwsel\": %u, \"cgadsub\": %u,\n", r.cgwsel, r.cgadsub);
  std::fprintf(f, "  \"hdmaen_last\": %u,\n  \"dma\": [\n", g_rerireriru_last_hdmaen);
  if (g_snes && g_snes->dma) {
    for (int c = 0; c < 8; c++) {
      const DmaChannel& ch = g_snes->dma->channel[c];
      std::fprintf(
          f,
          "    {\"ch\": %d, \"mode\": %u, \"indirect\": %d, \"fromB\": %d, \"bAdr\": %u, \"aBank\": %u, "
          "\"aAdr\": %u, \"indBank\": %u, \"size\": %u, \"hdmaActive\": %d}%s\n",
          c, ch.mode, ch.indirect, ch.fromB, ch.bAdr, ch.aBank, ch.aAdr, ch.indBank, ch.size, ch.hdmaActive,
          c < 7 ? "," : "");
    }
  }
  std::fprintf(f, "  ]\n}\n");
}

static const char* evicted_note(int wrapped) { return wrapped ? "\t(ring evicted part of this frame)" : ""; }

static void dump_ppu_writes(const DumpNames& n, uint32_t frame) {
  std::unique_ptr<PpuWriteLogEntry[]> log(new (std::nothrow) PpuWriteLogEntry[kPpuWrites]);
  if (!log) return;
  int wrapped = 0;
  size_t count = ppu_wlog_collect(frame, log.get(), kPpuWrites, &wrapped);
  DumpFile out(n.path(".ppuw.tsv"));
  if (!out.f) return;
  std::fprintf(out.f, "# frame\tline\taddr\tvalue\tsource%s\n", evicted_note(wrapped));
  static const char* const kSources[] = {"cpu", "dma", "hdma", "replay"};
  for (size_t i = 0; i < count; i++) {
    const PpuWriteLogEntry& e = log[i];
    std::fprintf(out.f, "%u\t%d\t%04X\t%02X\t%s\n", e.frame, e.line, e.addr, e.value,
                 e.source < 4 ? kSources[e.source] : "?");
  }
}

static void dump_dma_transfers(const DumpNames& n, uint32_t frame) {
  std::unique_ptr<PpuDmaEvent[]> log(new (std::nothrow) PpuDmaEvent[kDmaTransfers]);
  if (!log) return;
  int wrapped = 0;
  size_t count = ppudma_dma_collect(frame, log.get(), kDmaTransfers, &wrapped);
  DumpFile out(n.path(".dma.tsv"));
  if (!out.f) return;
  std::fprintf(out.f, "# frame\tline\tphase\tchannel\tdir\tsource\tbreg\tdest\tsize%s\n",
               evicted_note(wrapped));
  // The collector keeps only the frame and the channel of a transfer.
  for (size_t i = 0; i < count; i++)
    std::fprintf(out.f, "%d\t%d\t%s\t%u\t%s\t%02X:%04X\t21%02X\t%04X\t%u\n", (int)log[i].frame, 0, "cpu",
                 log[i].channel, "A2B", 0u, 0u, 0u, 0u, 0u);
}

static void dump_gsu_jobs(const DumpNames& n) {
  std::unique_ptr<SuperFxJob[]> jobs(new (std::nothrow) SuperFxJob[kGsuJobs]);
  if (!jobs) return;
  int count = superfx_job_log(jobs.get(), kGsuJobs);
  DumpFile out(n.path(".gsu.tsv"));
  if (!out.f) return;
  std::fprintf(out.f, "# start_master\tstop_master\tclocks\tpc24\n");
  for (int i = 0; i < count; i++) {
    const SuperFxJob& j = jobs[i];
    long long clocks = j.stop_master ? (long long)(j.stop_master - j.start_master) : -1;
    std::fprintf(out.f, "%llu\t%llu\t%lld\t%06X\n", (unsigned long long)j.start_master,
                 (unsigned long long)j.stop_master, clocks, j.pc24 & 0xFFFFFFu);
  }
}

static const char* apu_event_name(uint8_t kind) {
  static const char* const kNames[] = {"cpu_wr", "spc_rd", "spc_wr", "cpu_rd", "cpu_ap"};
  return kind >= 4 && kind <= 8 ? kNames[kind - 4] : "?";
}

static void dump_apu_events(const DumpNames& n) {
  std::unique_ptr<AudioPortEvent[]> events(new (std::nothrow) AudioPortEvent[kApuEvents]);
  DumpFile out(n.path(".apu.tsv"));
  if (!out.f) return;
  std::fprintf(out.f, "# frame\tscanline\thclock\tevent\tport\tvalue\tsample\n");
  if (!events) return;
  uint64_t oldest = 0, total = 0;
  uint32_t count = audio_trace_copy_port_events(0, kApuEvents, events.get(), &oldest, &total);
  for (uint32_t i = 0; i < count; i++) {
    const AudioPortEvent& e = events[i];
    std::fprintf(out.f, "%u\t%u\t%u\t%s\t%u\t%02X\t%llu\n", e.frame, e.line, e.hclock, apu_event_name(e.kind),
                 e.port, e.value, (unsigned long long)e.sampleClock);
  }
}

static void dump_info(const DumpNames& n, uint32_t frame, int fb_height, uint32_t sram_size) {
  DumpFile out(n.path(".info.json"));
  if (!out.f) return;
  std::fprintf(
      out.f,
      "{\"frame\": %u, \"fb_width\": 256, \"fb_height\": %d, \"pixel_format\": \"BGRX8888\", \"source\": "
      "\"rerireriru\", \"layer_mask\": %u, \"sram_size\": %u, \"master_clock\": %llu, \"vpos\": %u, "
      "\"hpos\": %u,\n \"interpreted_routines\": [",
      frame, fb_height, g_snes_ppu_dbg_layer_mask, sram_size, (unsigned long long)g_cpu.master_cycles,
      g_snes ? g_snes->vPos : 0u, g_snes ? g_snes->hPos : 0u);
  // The translated routines the image check keeps on the interpreter: the
  // variant's name, or its slot where it has no listing.
  static const char* const kStates[4] = {"M0X0", "M0X1", "M1X0", "M1X1"};
  uint32_t addr24 = 0;
  uint8_t state = 0;
  const char* name = nullptr;
  for (uint32_t i = 0; routine_proof_off_at(i, &addr24, &state, &name); i++) {
    const char* sep = i ? ", " : "";
    if (name)
      std::fprintf(out.f, "%s\"%s\"", sep, name);
    else
      std::fprintf(out.f, "%s\"$%02X:%04X %s (no listing)\"", sep, addr24 >> 16, addr24 & 0xFFFF, kStates[state & 3]);
  }
  std::fprintf(out.f, "]}\n");
}

int snes_state_dump(const char* folder, const char* name, const uint32_t* pixels, int pitch, int column,
                    int height, uint32_t frame) {
  // The name comes from a script; it names files inside the dump folder only.
  if (!name || !*name || std::strpbrk(name, "/\\")) {
    std::fprintf(stderr, "state_dump: refusing dump name '%s' (empty or holds a path separator)\n",
                 name ? name : "");
    return -1;
  }
  DumpNames n;
  if (folder && *folder) {
    // The folder (RERIRERIRU_DUMP_DIR) is made when it is not there yet.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) std::fprintf(stderr, "state_dump: cannot create the folder '%s': %s\n", folder, ec.message().c_str());
    n.base = std::string(folder) + "/";
  }
  n.base += name;

  bool ok = true;
  const bool picture = pixels && height > 0;
  if (picture) ok = dump_picture(n, pixels, pitch, column < 0 ? 0 : column, height) && ok;

  const uint8_t* wram = g_snes && g_snes->ram ? g_snes->ram : g_ram;
  ok = write_counted(n, ".wram.bin", wram, sizeof g_ram) && ok;

  if (g_ppu) ok = dump_video_memories(n, g_ppu) && ok;

  const Cart* cart = g_snes ? g_snes->cart : nullptr;
  const uint32_t sram_size = cart ? cart->sramSize : 0;
  if (cart && cart->ram && sram_size > 0) ok = write_counted(n, ".sram.bin", cart->ram, sram_size) && ok;

  dump_regs(n, g_ppu, frame);
  dump_ppu_writes(n, frame);
  dump_dma_transfers(n, frame);
  if (cart && cart->superfx) dump_gsu_jobs(n);
  dump_apu_events(n);
  dump_info(n, frame, picture ? height : 0, sram_size);
  return ok ? 0 : -1;
}

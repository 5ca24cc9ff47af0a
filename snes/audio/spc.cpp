// SPC700 interpreter: one whole instruction per call, all memory traffic
// through the APU bus so register side effects happen as the program touches them.
#include "snes/audio/spc.h"

#include <cstdio>
#include <cstdlib>

#include "base/state_stream.h"
#include "snes/audio/apu.h"
#include "snes/audio/spc_ops.h"

// Trace of the last 65,536 executed instructions, kept only under RERIRERIRU_SPC_TRACE.
namespace {
constexpr uint32_t kTraceSize = 65536;
struct SpcTraceEntry {
  uint16_t pc;
  uint8_t opcode;
};
int s_trace_on = -1;
SpcTraceEntry* s_trace_ring = nullptr;
uint32_t s_trace_next = 0;
uint32_t s_trace_count = 0;
}  // namespace

static void settleTrace() {
  s_trace_on = std::getenv("RERIRERIRU_SPC_TRACE") ? 1 : 0;
  if (s_trace_on) {
    s_trace_ring = static_cast<SpcTraceEntry*>(std::calloc(kTraceSize, sizeof(SpcTraceEntry)));
    if (!s_trace_ring) s_trace_on = 0;
  }
}

Spc* spc_init(Apu* owner) {
  // Settled here, so that spc_tracing() answers for the whole life of the unit.
  if (s_trace_on < 0) settleTrace();
  Spc* spc = static_cast<Spc*>(std::calloc(1, sizeof(Spc)));
  if (spc) spc->owner = owner;
  return spc;
}

void spc_free(Spc* spc) { std::free(spc); }

uint8_t spc_getPsw(const Spc* s) { return pswOf(s); }

void spc_setPsw(Spc* s, uint8_t p) { setPswOf(s, p); }

void spc_reset(Spc* s) {
  s->a = s->x = s->y = s->sp = 0;
  spc_setPsw(s, 0);
  uint16_t lo = rd(s, 0xFFFE);
  s->pc = static_cast<uint16_t>(lo | (rd(s, 0xFFFF) << 8));
  s->halted = false;
  s->cyclesUsed = 0;
}

static void traceHalt(uint16_t pc, uint8_t op) {
  if (s_trace_on != 1) return;
  std::fprintf(stderr, "[spc] HALT at pc=%04x opcode=%02x (%s) after %u traced insns\n", pc, op,
               op == 0xEF ? "SLEEP" : op == 0xFF ? "STOP" : "other", s_trace_count);
  uint32_t first = (s_trace_next - s_trace_count) & (kTraceSize - 1);
  for (uint32_t i = 0; i < s_trace_count; i++) {
    const SpcTraceEntry& e = s_trace_ring[(first + i) & (kTraceSize - 1)];
    std::fprintf(stderr, "[spc] %04x: %02x\n", e.pc, e.opcode);
  }
  s_trace_count = 0;
}

void spc_adcm(Spc* s, uint16_t dst, uint16_t src) { memAdc(s, dst, src); }
void spc_sbcm(Spc* s, uint16_t dst, uint16_t src) { memSbc(s, dst, src); }

void spc_doOpcode(Spc* s, uint8_t op) { spcDecode(s, op); }

int spc_runOpcode(Spc* s) {
  if (s->halted) return 1;
  uint16_t at = s->pc;
  uint8_t op = fetch(s);
  if (s_trace_on != 0) {
    if (s_trace_on < 0) settleTrace();
    if (s_trace_on == 1) {
      s_trace_ring[s_trace_next] = {at, op};
      s_trace_next = (s_trace_next + 1) & (kTraceSize - 1);
      if (s_trace_count < kTraceSize) s_trace_count++;
    }
  }
  s->cyclesUsed = kSpcCyclesPerOpcode[op];
  spc_doOpcode(s, op);
  if (s->halted) traceHalt(at, op);
  return s->cyclesUsed;
}

bool spc_tracing() { return s_trace_on == 1; }

bool spc_decodeWaitLoop(const Spc* s, SpcWaitLoop* out) {
  const Apu* apu = s->owner;
  const uint16_t start = s->pc;
  uint32_t pc = start;
  out->readCount = 0;
  out->count = 0;
  auto code = [&](uint32_t at, uint8_t* v) { return at < 0x10000 && apu_peek(apu, static_cast<uint16_t>(at), v); };
  auto dpAt = [&](uint8_t off) { return static_cast<uint16_t>((s->flagP ? 0x100 : 0) | off); };
  for (int i = 0; i < 4; i++) {
    uint8_t op, b1 = 0, b2 = 0;
    if (!code(pc, &op)) return false;
    int length = 1;
    bool closes = false;
    int32_t target = 0;
    switch (op) {
      case 0x00: case 0x5D: case 0x7D: case 0xDD: case 0xFD:  // NOP, register moves
        break;
      case 0x08: case 0x28: case 0x68: case 0xC8: case 0xAD: case 0xE8: case 0xCD: case 0x8D:  // #imm forms
        length = 2;
        break;
      case 0xE4: case 0xF8: case 0xEB: case 0x64: case 0x3E: case 0x7E:  // dp reads
        if (!code(pc + 1, &b1)) return false;
        out->reads[out->readCount++] = dpAt(b1);
        length = 2;
        break;
      case 0xE5: case 0xE9: case 0xEC: case 0x65: case 0x1E: case 0x5E:  // !abs reads
        if (!code(pc + 1, &b1) || !code(pc + 2, &b2)) return false;
        out->reads[out->readCount++] = static_cast<uint16_t>(b1 | b2 << 8);
        length = 3;
        break;
      case 0x78:  // CMP dp,#imm
        if (!code(pc + 1, &b1) || !code(pc + 2, &b2)) return false;
        out->reads[out->readCount++] = dpAt(b2);
        length = 3;
        break;
      case 0x69:  // CMP dp,dp
        if (!code(pc + 1, &b1) || !code(pc + 2, &b2)) return false;
        out->reads[out->readCount++] = dpAt(b1);
        out->reads[out->readCount++] = dpAt(b2);
        length = 3;
        break;
      case 0x2F: case 0x10: case 0x30: case 0x50: case 0x70: case 0x90: case 0xB0: case 0xD0: case 0xF0:
        if (!code(pc + 1, &b1)) return false;
        length = 2;
        closes = true;
        target = static_cast<int32_t>(pc + 2) + static_cast<int8_t>(b1);
        break;
      default:
        if ((op & 0x0F) != 0x03) return false;  // BBS / BBC dp.bit,rel
        if (!code(pc + 1, &b1) || !code(pc + 2, &b2)) return false;
        out->reads[out->readCount++] = dpAt(b1);
        length = 3;
        closes = true;
        target = static_cast<int32_t>(pc + 3) + static_cast<int8_t>(b2);
        break;
    }
    pc += static_cast<uint32_t>(length);
    if (pc > 0x10000) return false;
    out->next[out->count++] = static_cast<uint16_t>(pc);
    if (closes) {
      if (target != start) return false;
      out->next[out->count - 1] = start;
      out->codeLength = static_cast<uint8_t>(pc - start);
      return true;
    }
  }
  return false;
}

void spc_saveload(Spc* s, StateStream* stream) {
  uint8_t b[kSpcBlockSize];
  if (stream->save) {
    b[0] = s->a; b[1] = s->x; b[2] = s->y; b[3] = s->sp;
    b[4] = s->pc & 0xFF; b[5] = s->pc >> 8;
    b[6] = s->flagC; b[7] = s->flagZ; b[8] = s->flagV; b[9] = s->flagN;
    b[10] = s->flagI; b[11] = s->flagH; b[12] = s->flagP; b[13] = s->flagB; b[14] = s->halted;
  }
  state_move(stream, b, sizeof b);
  if (!stream->save && !stream->fail) {
    s->a = b[0]; s->x = b[1]; s->y = b[2]; s->sp = b[3];
    s->pc = static_cast<uint16_t>(b[4] | b[5] << 8);
    s->flagC = b[6]; s->flagZ = b[7]; s->flagV = b[8]; s->flagN = b[9];
    s->flagI = b[10]; s->flagH = b[11]; s->flagP = b[12]; s->flagB = b[13]; s->halted = b[14];
  }
}

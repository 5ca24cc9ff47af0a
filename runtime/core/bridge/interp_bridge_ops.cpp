// The run loop's op table: each op's length under M and X, which ops end
// or leave a step's common path, and the kind of edge a control transfer
// after an op is.
#include <cstdint>

#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/bridge/interp_bridge_run.h"
#include "interp/interp816.h"

static uint8_t edge_kind_of(uint8_t op) {
  switch (op) {
    case 0x10: case 0x30: case 0x50: case 0x70: case 0x90: case 0xB0: case 0xD0: case 0xF0: case 0x80: case 0x82:
      return kEdgeBranch;
    case 0x4C: case 0x5C: case 0x6C: case 0x7C: case 0xDC:
      return kEdgeJump;
    case 0x20: case 0x22: case 0xFC:
      return kEdgeCall;
    case 0x40: case 0x60: case 0x6B:
      return kEdgeReturn;
    case 0x00: case 0x02:
      return kEdgeVector;
    default:
      return kEdgeExternal;
  }
}

static BridgeOpTable make_op_table() {
  BridgeOpTable t;
  for (int op = 0; op < 256; op++) {
    t.edge_kind[op] = edge_kind_of((uint8_t)op);
    uint8_t k = (op == 0x20 || op == 0x22 || op == 0xFC)   ? kOpCall
                : (op == 0x60 || op == 0x6B)               ? kOpReturn
                : op == 0x40                               ? kOpRti
                : (op == 0x6C || op == 0x7C || op == 0xDC) ? kOpIndirect
                : (op == 0xCB || op == 0xDB)               ? kOpHalt
                                                           : 0;
    const bool moves = op == 0x44 || op == 0x54;  // MVP/MVN repeat in place
    if (k || moves || t.edge_kind[op] != kEdgeExternal) k |= kOpFlow;
    // REP, SEP, PLP, XCE and RTI: none of them has an operand whose size
    // M or X sets.
    if (op == 0xC2 || op == 0xE2 || op == 0x28 || op == 0xFB || op == 0x40) k |= kOpFlags;
    t.kind[op] = (uint8_t)(k | kOpAny);
  }
  for (int mx = 0; mx < 4; mx++)
    for (int op = 0; op < 256; op++) {
      uint32_t n = k_interp_op_len[op];
      if ((op & 0x1F) == 0x09 && !(mx & 2)) n++;
      if ((op == 0xA0 || op == 0xA2 || op == 0xC0 || op == 0xE0) && !(mx & 1)) n++;
      t.len[mx][op] = (uint8_t)n;
    }
  return t;
}

const BridgeOpTable k_bridge_op_table = make_op_table();

bool bridge_op_falls_through(uint8_t op) { return !(k_bridge_op_table.kind[op] & kOpFlow); }
uint32_t bridge_op_length(uint8_t op, bool m, bool x) { return k_bridge_op_table.len[(m ? 2 : 0) | (x ? 1 : 0)][op]; }

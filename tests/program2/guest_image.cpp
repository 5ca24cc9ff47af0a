// The base synthetic image: guest stand-ins for the callees of program 2's
// routines that live in banks not built here, and for the interpreter-only
// targets the routines hand over to.
#include "program2_fixture.h"

Prog2Image prog2_base_image() {
  Prog2Image img;
  const uint8_t RTL = 0x6B, RTS = 0x60;
  for (uint32_t a : {0x04FDC4u, 0x048163u, 0x04ED07u})
    img.put(a, {RTL});
  // The scene player and the display set-up are translated; their cartridge
  // lists end at once: every scene step's sprite lists (offset 0) are empty
  // and the display set-up's first record is its end mark.
  img.put(0x04E2FA, {0xFF});
  img.put(0x04D92E, {0xFF});
  for (uint32_t a : {0x03A22Bu, 0x03EA2Du}) img.put(a, {RTS});
  // The award chain runs translated: its record code table $BD2A holds
  // $EE (no record) and its digit index tables point at the counter
  // $07CE-$07D3, so its callers see only its adds and its list patch.
  img.put(0x03BD26, {0x0B, 0x0B, 0x0B, 0x0B, 0xEE, 0xEE});

  img.counter(0x03825F, kCnt825F, true);
  img.counter(0x0080DE, kCnt80DE, true);
  img.counter(0x03871A, kCnt871A, false);
  img.counter(0x0387D3, kCnt87D3, false);
  img.counter(0x038CFF, kCnt8CFF, false);
  img.counter(0x03A000, kCntA000, false);
  // $03:9BBC: keeps the list pointer dp $00-$02 and counts.
  img.put(0x039BBC, {0xA5, 0x00, 0x8F, 0x20, 0x1F, 0x7E, 0xA5, 0x01, 0x8F, 0x21, 0x1F, 0x7E, 0xA5, 0x02,
                     0x8F, 0x22, 0x1F, 0x7E, 0xAF, 0x23, 0x1F, 0x7E, 0x1A, 0x8F, 0x23, 0x1F, 0x7E, RTS});
  // $03:9B1D: keeps D and counts.
  img.put(0x039B1D, {0x7B, 0x8F, 0x30, 0x1F, 0x7E, 0xEB, 0x8F, 0x31, 0x1F, 0x7E,
                     0xAF, 0x32, 0x1F, 0x7E, 0x1A, 0x8F, 0x32, 0x1F, 0x7E, RTS});
  // $04:9A88 (the state cell step's call): returns at once.
  img.put(0x049A88, {RTL});
  // $04:ECCA: marks the first pass done.
  img.put(0x04ECCA, {0xA9, 0x02, 0x8F, 0x76, 0x0B, 0x7E, RTL});
  // $04:8596: lives + 1.
  img.counter(0x048596, 0x075A, true);
  // $03:EC42: the two vertical positions.
  img.put(0x03EC42, {0x99, 0x01, 0x08, 0x99, 0x05, 0x08, RTS});
  // The metatile placement list $04:973C decodes: empty.
  img.word(0x04B683, 0xFFFF);
  // The entry code $04:C00B reads for every selection: $45, group 2.
  for (uint32_t i = 0; i < 8; i++) img.put(0x04C124 + i, {0x45});
  // The two fixed strings $04:8895 copies: $AA and the end mark each.
  img.put(0x048877, {0xAA, 0xFF});
  img.put(0x048886, {0xAA, 0xFF});
  // Run-time table words of the state dispatcher (states 15 and $7F).
  img.word(0x038C3E, 0xA000);
  img.word(0x038D1E, 0xA000);
  return img;
}

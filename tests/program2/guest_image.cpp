// The base synthetic image: guest stand-ins for the interpreter-only
// targets program 2's routines hand over to, and the cartridge bytes their
// tests share. Every translated callee runs its own code.
#include "program2_fixture.h"

Prog2Image prog2_base_image() {
  Prog2Image img;
  // The scene player and the display set-up are translated; their cartridge
  // lists end at once: every scene step's sprite lists (offset 0) are empty
  // and the display set-up's first record is its end mark.
  img.put(0x04E2FA, {0xFF});
  img.put(0x04D92E, {0xFF});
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

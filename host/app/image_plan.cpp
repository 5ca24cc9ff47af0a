#include "host/app/image_plan.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/rom_image.h"
#include "base/hex_text.h"
#include "base/image_digest.h"
#include "runtime/core/program_module.h"
#include "runtime/core/saves/save_slots.h"
#include "services/overlay/osd.h"
#include "snes/machine/cart.h"
#include "snes/machine/rom_loader.h"
#include "snes/machine/snes.h"

void host_image_sha256(const uint8_t* file, size_t size, uint8_t out[32]) {
  size_t header = file ? (size_t)rom_copier_header_bytes(size) : 0;
  image_digest_sha256(file ? file + header : file, size - header, out);
}

void host_image_saves_folder(bool foreign, const uint8_t image_sha256[32], char* out, size_t size) {
  if (!out || !size) return;
  char hex[65] = "";
  if (image_sha256) hex_encode(image_sha256, 32, hex);
  std::snprintf(out, size, "%s", rtl_saves_planned_folder(foreign, hex).c_str());
}

RtlSaveImage host_image_save_identity(const HostImagePlan& plan) {
  RtlSaveImage image;
  image.sha256_hex = plan.sha256_hex;
  image.collection = plan.collection;
  image.exact = !plan.check_decides;
  return image;
}

HostImagePlan host_image_plan(bool build_has_digest, const uint8_t image_sha256[32],
                              const uint8_t expected_sha256[32], bool interpret) {
  HostImagePlan p{};
  p.foreign = build_has_digest && (!image_sha256 || !expected_sha256 || std::memcmp(image_sha256, expected_sha256, 32));
  p.interpreted = p.foreign || interpret;
  p.check_decides = !build_has_digest;
  p.collection = build_has_digest && !p.foreign;
  host_image_saves_folder(p.foreign, image_sha256, p.saves_folder, sizeof p.saves_folder);
  if (image_sha256) hex_encode(image_sha256, 32, p.sha256_hex);
  return p;
}

static const ProgramModule* checked_module() {
  const ProgramModule* mod = snes_program_module_active();
  return mod ? mod : snes_program_module_find("main");
}

bool host_image_plan_check_routines(RoutineProofCounts* out) {
  const ProgramModule* mod = checked_module();
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  if (!mod || !cart || !cart->rom) return false;  // no image loaded: nothing to hold the routines against
  RoutineProofCounts c{};
  if (!routine_proof_check(mod, cart, &c) || !c.translated) return false;
  std::fprintf(stderr, "[main] %u of %u translated routines match this image; the others run on the interpreter\n",
               c.matching, c.translated);
  if (out) *out = c;
  return true;
}

// The same counts for an image that runs on the interpreter: nothing said,
// nothing switched.
static bool count_routines(RoutineProofCounts* out) {
  const ProgramModule* mod = snes_program_module_find("main");
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  return mod && cart && cart->rom && routine_proof_count(mod, cart, out) && out->translated;
}

bool host_image_holds_program(const uint8_t* file, size_t size) {
  RomLoadPlan load;
  const ProgramModule* mod = snes_program_module_find("main");
  if (!mod || !file || size > (size_t)INT_MAX || !snes_plan_rom(file, (int)size, &load)) return false;
  if (load.kind != kCartLorom && load.kind != kCartHirom) return false;
  std::vector<uint8_t> rom(load.bufferSize);
  snes_mirror_rom(file + load.strippedOffset, (uint32_t)load.strippedSize, rom.data(), load.bufferSize);
  Cart* cart = cart_init(nullptr);
  RoutineProofCounts c{};
  bool counted = cart && cart_load(cart, load.kind, rom.data(), load.bufferSize, 0) && routine_proof_count(mod, cart, &c);
  cart_free(cart);
  return counted && rtl_image_holds_program(c.matching, c.translated);
}

bool host_image_plan_apply(HostImagePlan* plan) {
  RoutineProofCounts c{};
  bool counted;
  if (plan->interpreted) {
    counted = plan->check_decides && count_routines(&c);
    cpu_select_interpreted_program();
  } else {
    counted = host_image_plan_check_routines(&c);
    // Where the check decides, an image none of whose translated routines
    // match runs wholly on the interpreter, and the plan says so.
    if (plan->check_decides && counted && c.matching == 0) plan->interpreted = true;
  }
  if (plan->check_decides) plan->collection = counted && rtl_image_holds_program(c.matching, c.translated);
  if (plan->foreign)
    std::fprintf(stderr,
                 "[main] this is not the image this build expects: it runs wholly on the 65816 interpreter and keeps "
                 "its own saves in %s\n",
                 plan->saves_folder);
  if (!RtlSetSaveRoot(plan->saves_folder)) return false;
  RtlEnsureSaveDir();
  RtlSetSaveImage(host_image_save_identity(*plan));
  if (RtlSaveNotice()[0]) snes_osd_queue_wrapped(RtlSaveNotice(), 12000);
  return true;
}

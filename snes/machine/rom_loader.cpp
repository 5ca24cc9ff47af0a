// Cartridge image loading: four header candidates scored, copier header
// stripped, board kind chosen, image mirrored to a power of two.
#include "snes/machine/rom_loader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "snes/machine/cart.h"
#include "snes/machine/snes.h"
#include "snes/machine/snes_seams.h"

// Header titles that pick a board the header bytes alone do not tell apart.
static const char kDsp1HiromTitle[22] = "DSP1 HIROM RACER     ";
static const struct {
  const char* title;
  int compare;
} kSdd1Titles[3] = {{"SDD1 BOARD", 10}, {"SDD1 DECOMPRESSOR A  ", 21}, {"SDD1 DECOMPRESSOR B ", 20}};

static uint8_t at(const uint8_t* image, int size, long pos) {
  return pos >= 0 && pos < size ? image[pos] : 0;
}

void readHeader(const uint8_t* image, int size, int position, CartHeader* h) {
  std::memset(h, 0, sizeof *h);
  long p = position;
  for (int i = 0; i < 21; i++) {
    uint8_t c = at(image, size, p + i);
    h->name[i] = (c >= 0x20 && c <= 0x7E) ? (char)c : '.';
  }
  h->name[21] = 0;
  uint8_t mm = at(image, size, p + 0x15);
  h->speed = mm >> 4;
  h->type = mm & 0x0F;
  uint8_t chipset = at(image, size, p + 0x16);
  h->coprocessor = chipset >> 4;
  h->chips = chipset & 0x0F;
  uint8_t rom_byte = at(image, size, p + 0x17);
  h->romSize = 1024u << (rom_byte & 31);
  h->ramSize = 1024u << (at(image, size, p + 0x18) & 31);
  h->region = at(image, size, p + 0x19);
  h->maker = at(image, size, p + 0x1A);
  h->version = at(image, size, p + 0x1B);
  h->checksumComplement = (uint16_t)(at(image, size, p + 0x1C) | at(image, size, p + 0x1D) << 8);
  h->checksum = (uint16_t)(at(image, size, p + 0x1E) | at(image, size, p + 0x1F) << 8);
  h->headerVersion = 1;
  if (at(image, size, p + 0x14) == 0) h->headerVersion = 2;
  if (h->maker == 0x33) h->headerVersion = 3;
  if (h->headerVersion == 3) {
    h->makerCode[0] = (char)at(image, size, p - 0x10);
    h->makerCode[1] = (char)at(image, size, p - 0x0F);
    for (int i = 0; i < 4; i++) h->gameCode[i] = (char)at(image, size, p - 0x0E + i);
    h->flashSize = 1024u << (at(image, size, p - 4) & 31);
    h->exRamSize = 1024u << (at(image, size, p - 3) & 31);
    h->specialVersion = at(image, size, p - 2);
  }
  if (h->headerVersion >= 2) h->cartSubtype = at(image, size, p - 1);
  h->pal = (h->region >= 2 && h->region <= 12) || h->region == 17;
  h->cartType = position < 0x9000 ? 1 : 2;

  int score = 0;
  bool speed_ok = h->speed == 2 || h->speed == 3;
  if ((mm & 0x0C) == 0 || (mm & 0x0F) == 5)
    score += speed_ok ? 10 : 1;
  else
    score += speed_ok ? 3 : -6;
  if (h->coprocessor >= 6 && h->coprocessor <= 13) score -= 7;
  static const bool kChipsOk[16] = {1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0};
  if (!kChipsOk[h->chips]) score -= 7;
  if (rom_byte < 21) score += 7;
  score += (uint32_t)h->checksum + h->checksumComplement == 0xFFFF ? 8 : -6;
  score -= 12;
  uint16_t vector = (uint16_t)(at(image, size, p + 0x3C) | at(image, size, p + 0x3D) << 8);
  if (vector >= 0x8000) score += 28;
  long op_at = p + (vector & 0x7FFF) - 0x7FC0;
  if (op_at < 0 || op_at >= size) {
    score -= 20;
  } else {
    uint8_t op = image[op_at];
    if (op == 0x78 || op == 0x18)
      score += 6;
    else if (op == 0x4C || op == 0x5C || op == 0x9C)
      score += 3;
    else if (op == 0x00 || op == 0xFF || op == 0xDB)
      score -= 6;
  }
  h->score = (int16_t)score;
}

uint32_t snes_sram_cap(uint8_t kind) {
  return (kind == kCartSuperfx || kind == kCartSa1) ? 256u * 1024 : 128u * 1024;
}

static char s_load_error[160];
static uint32_t (*s_synthetic_sram_size)();

void snes_set_synthetic_sram_source(uint32_t (*size)()) { s_synthetic_sram_size = size; }

// Keeps the reason for the host's message and prints it.
static void refuse(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static void refuse(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(s_load_error, sizeof s_load_error, fmt, ap);
  va_end(ap);
  std::printf("Failed to load rom: %s\n", s_load_error);
}

const char* snes_rom_load_error() { return s_load_error[0] ? s_load_error : "the image was refused"; }

bool snes_plan_rom(const uint8_t* image, int size, RomLoadPlan* plan) {
  std::memset(plan, 0, sizeof *plan);
  s_load_error[0] = 0;
  if (!image || size < kRomImageMinBytes) {
    refuse("too small to hold a cartridge header and vectors (%d bytes; at least %d)", image ? size : 0,
           kRomImageMinBytes);
    return false;
  }
  CartHeader cand[4];
  for (CartHeader& c : cand) {
    std::memset(&c, 0, sizeof c);
    c.score = -50;
  }
  readHeader(image, size, 0x7FC0, &cand[0]);
  if (size >= 0x8200) readHeader(image, size, 0x81C0, &cand[1]);
  if (size >= 0x10000) readHeader(image, size, 0xFFC0, &cand[2]);
  if (size >= 0x10200) readHeader(image, size, 0x101C0, &cand[3]);
  if (cand[0].score < 0) cand[0].score = 0;
  int win = 0;
  if (cand[1].score > cand[win].score) win = 1;
  if (cand[2].score > cand[win].score) win = 2;
  if (cand[3].score > cand[win].score) win = 3;
  plan->winner = win;
  const CartHeader& h = cand[win];
  plan->header = h;
  plan->strippedOffset = (win == 1 || win == 3) ? 512 : 0;
  plan->strippedSize = size - plan->strippedOffset;

  int kind = h.cartType;
  bool sdd1 = false;
  if (h.coprocessor == 1) {
    kind = kCartSuperfx;
  } else if (h.coprocessor == 3) {
    kind = kCartSa1;
  } else if (h.coprocessor == 15) {
    if (h.cartSubtype == 0x10)
      kind = kCartCx4;
    else
      std::printf(
          "Warning! Unmodelled custom coprocessor ($FFBF sub-type %02x) \xE2\x80\x94 its register window is "
          "unbacked; expect off-rails reads.\n",
          h.cartSubtype);
  } else if (h.coprocessor == 0 && (h.chips == 3 || h.chips == 5)) {
    if (h.speed == 2 && h.chips == 3 && h.type == 0) {
      kind = kCartDsp1;
    } else if (h.speed == 3 && h.type == 1 && h.chips == 5 && std::memcmp(h.name, kDsp1HiromTitle, 21) == 0) {
      kind = kCartDsp1Hirom;
    } else {
      refuse("unsupported NEC DSP board (map=%x, cartridge type=%02x)", h.speed << 4 | h.type, h.chips);
      return false;
    }
  } else if (h.coprocessor == 4 && (h.chips == 3 || h.chips == 5) && h.maker == 0x33) {
    sdd1 = true;
  }
  if (kind > 7) {
    refuse("unsupported type (%d)", kind);
    return false;
  }
  for (const auto& t : kSdd1Titles)
    if (std::memcmp(h.name, t.title, (size_t)t.compare) == 0) sdd1 = true;
  if (sdd1) kind = kCartSdd1;
  plan->kind = (uint8_t)kind;
  std::printf("[snes_load] name=%s coproc=%d chips=%d maker=%02x -> cartType=%d\n", h.name, h.coprocessor,
              h.chips, h.maker, kind);

  uint32_t buf = 32768;
  while (buf < (uint32_t)plan->strippedSize) buf <<= 1;
  plan->bufferSize = buf;

  uint32_t synthetic = s_synthetic_sram_size ? s_synthetic_sram_size() : 0;
  uint32_t sram;
  switch (kind) {
    case kCartSuperfx:
      if (h.headerVersion == 3 && h.exRamSize >= 1025 && h.exRamSize <= 262144)
        sram = h.exRamSize;
      else
        sram = h.ramSize < 1025 ? 65536 : h.ramSize;
      break;
    case kCartCx4:
      sram = synthetic;
      break;
    case kCartDsp1:
    case kCartDsp1Hirom:
    case kCartSa1:
    case kCartSdd1:
      sram = h.ramSize > 1024 ? h.ramSize : synthetic;
      break;
    default:
      sram = (h.chips == 0 || h.ramSize == 0) ? synthetic : h.ramSize;
      break;
  }
  // A header byte can ask for up to 2 GiB; no board of these kinds has more
  // than the cap, and the battery-RAM file would be written at that size.
  uint32_t cap = snes_sram_cap((uint8_t)kind);
  if (sram > cap) {
    std::printf("[snes_load] battery RAM of %u bytes capped to %u for cartType=%d\n", sram, cap, kind);
    sram = cap;
    plan->sramCapped = true;
  }
  plan->sramSize = sram;
  return true;
}

void snes_mirror_rom(const uint8_t* image, uint32_t size, uint8_t* out, uint32_t out_size) {
  if (!size) {
    std::memset(out, 0, out_size);
    return;
  }
  uint32_t len = size < out_size ? size : out_size;
  std::memcpy(out, image, len);
  for (uint32_t b = 1; len < out_size && b; b <<= 1) {
    if (!(len & b)) continue;
    uint32_t n = b <= out_size - len ? b : out_size - len;
    std::memcpy(out + len, out + len - b, n);
    len += n;
  }
}

bool snes_loadRom(Snes* snes, const uint8_t* image, int size) {
  RomLoadPlan plan;
  if (!snes_plan_rom(image, size, &plan)) {
    cart_load(snes->cart, kCartUnknown, nullptr, 0, 0);
    return false;
  }
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(plan.bufferSize));
  if (!buf) {
    refuse("out of memory for a %u-byte image", plan.bufferSize);
    cart_load(snes->cart, kCartUnknown, nullptr, 0, 0);
    return false;
  }
  const uint8_t* stripped = image + plan.strippedOffset;
  snes_mirror_rom(stripped, (uint32_t)plan.strippedSize, buf, plan.bufferSize);
  bool ok = cart_load(snes->cart, plan.kind, buf, plan.bufferSize, plan.sramSize);
  std::free(buf);
  if (!ok) {
    refuse("the cartridge board could not be set up");
    cart_load(snes->cart, kCartUnknown, nullptr, 0, 0);
    return false;
  }
  snes->cart->romImageSize = (uint32_t)plan.strippedSize;
  snes->cart->romHash = cart_image_hash(stripped, (uint32_t)plan.strippedSize);
  return true;
}

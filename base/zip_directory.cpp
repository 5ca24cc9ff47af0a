#include "base/zip_directory.h"

#include "base/le_bytes.h"

bool zip_find_end(const uint8_t* zip, uint64_t size, ZipEnd* end) {
  if (size < 22) return false;
  uint64_t at = size - 22;
  const uint64_t lowest = size > kZipEndSpan ? size - kZipEndSpan : 0;
  while (le_get32(zip + at) != kZipEndSignature) {
    if (at == lowest) return false;
    --at;
  }
  end->at = at;
  end->entries = le_get16(zip + at + 10);
  end->dir_size = le_get32(zip + at + 12);
  end->dir_offset = le_get32(zip + at + 16);
  return true;
}

int zip_dir_entry(const uint8_t* zip, uint64_t size, uint64_t at, ZipDirEntry* e) {
  if (at > size || size - at < 46 || le_get32(zip + at) != kZipCentralSignature) return kZipDirBadHeader;
  const uint8_t* h = zip + at;
  e->made_by = le_get16(h + 4);
  e->flags = le_get16(h + 8);
  e->method = le_get16(h + 10);
  e->crc = le_get32(h + 16);
  e->compressed = le_get32(h + 20);
  e->uncompressed = le_get32(h + 24);
  const uint64_t name_len = le_get16(h + 28), extra_len = le_get16(h + 30), comment_len = le_get16(h + 32);
  e->attributes = le_get32(h + 38);
  e->local_offset = le_get32(h + 42);
  e->next = at + 46 + name_len + extra_len + comment_len;
  if (e->next > size) {
    e->name = std::string_view();
    return kZipDirCutOff;
  }
  e->name = std::string_view(reinterpret_cast<const char*>(h + 46), name_len);
  return kZipDirOk;
}

int zip_entry_data(const uint8_t* zip, uint64_t size, uint32_t local_offset, uint32_t compressed,
                   const uint8_t** data) {
  const uint64_t local = local_offset;
  if (local + 30 > size || le_get32(zip + local) != kZipLocalSignature) return kZipDataBadLocal;
  const uint64_t start = local + 30 + le_get16(zip + local + 26) + le_get16(zip + local + 28);
  if (start + compressed > size) return kZipDataBadPayload;
  *data = zip + start;
  return kZipDataOk;
}

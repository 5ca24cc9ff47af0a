// A ZIP archive's directory, read from the whole archive in memory: the end
// record, the central directory's entries and where each entry's data lies.
// Every structure is bounds-checked in 64-bit against the archive's size. The
// central directory's sizes and CRC rule (so entries that keep theirs in a
// data descriptor after the data read alike); the local header gives only
// the length of what stands before the data. What an entry may be (methods,
// names, sizes, ZIP64) and the words of every refusal are the reader's.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint32_t kZipEndSignature = 0x06054B50;
constexpr uint32_t kZipCentralSignature = 0x02014B50;
constexpr uint32_t kZipLocalSignature = 0x04034B50;
constexpr uint64_t kZipEndSpan = 65535 + 22;  // the end record with the longest comment

struct ZipEnd {
  uint64_t at;          // where the record starts
  uint32_t entries;     // total number of entries
  uint32_t dir_size;    // central directory size
  uint32_t dir_offset;  // central directory offset
};

// The end record: at the last 22 bytes, else at each earlier start down to
// kZipEndSpan bytes before the end, the nearest first. False for an archive
// of fewer than 22 bytes or one without the record.
bool zip_find_end(const uint8_t* zip, uint64_t size, ZipEnd* end);

struct ZipDirEntry {
  uint16_t made_by, flags, method;
  uint32_t crc, compressed, uncompressed;
  uint32_t attributes;  // external attributes (Unix mode in the top half when made_by's high byte is 3)
  uint32_t local_offset;
  std::string_view name;  // the stored bytes; empty when cut off
  uint64_t next;          // where the next header starts
};

enum ZipDirStatus : int {
  kZipDirOk = 0,
  kZipDirBadHeader,  // the 46 fixed bytes leave the archive or lack the signature; nothing is set
  kZipDirCutOff,     // the name, extra field or comment leave the archive; the fixed fields are set
};

// The central directory header at offset at.
int zip_dir_entry(const uint8_t* zip, uint64_t size, uint64_t at, ZipDirEntry* entry);

// Fields at their largest stand for values kept in a ZIP64 record.
inline bool zip_end_is_zip64(const ZipEnd& end) { return end.entries == 0xFFFF || end.dir_offset == 0xFFFFFFFFu; }
inline bool zip_entry_is_zip64(const ZipDirEntry& e) {
  return e.compressed == 0xFFFFFFFFu || e.uncompressed == 0xFFFFFFFFu || e.local_offset == 0xFFFFFFFFu;
}

enum ZipDataStatus : int {
  kZipDataOk = 0,
  kZipDataBadLocal,    // the local header leaves the archive or lacks the signature
  kZipDataBadPayload,  // the data of the compressed size would leave the archive
};

// Where the data of an entry with this local header offset and compressed
// size starts.
int zip_entry_data(const uint8_t* zip, uint64_t size, uint32_t local_offset, uint32_t compressed,
                   const uint8_t** data);

// Mod package archives: ".snesmod" install (a ZIP reader with our own
// DEFLATE decoder), the deterministic stored-ZIP export of an installed
// version and its SHA-256 digest. Nothing is written to disk before every
// entry name has passed the safety test, and unpacking happens inside a fresh
// staging folder that is renamed into the catalog only once it is complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mods/mod_runtime.h"

namespace RERIReriru {

constexpr size_t kArchiveMaxEntries = 4096;
constexpr uint64_t kArchiveMaxExpanded = 268435456;  // 256 MiB
constexpr size_t kArchiveMaxName = 512;

// ---- DEFLATE (RFC 1951) ----

struct DeflateBits {
  const uint8_t* cursor = nullptr;
  const uint8_t* end = nullptr;
  uint64_t buffer = 0;
  uint32_t count = 0;  // bits held in buffer
};

struct DeflateHuffman {
  uint16_t counts[16] = {};       // codes per length
  std::vector<uint16_t> symbols;  // in code order
};

bool build_huffman(const uint8_t* lengths, size_t count, DeflateHuffman& table);
bool decode_symbol(DeflateBits& bits, const DeflateHuffman& table, uint16_t& out);
// Decodes one raw stream into exactly expected bytes; the output never grows
// past expected and copies never reach before its start.
bool inflate_deflate(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>& out);

// ---- names and digests ----

// A relative path of 1-512 bytes with no empty, "." or ".." component after
// lexical normalisation, no leading separator or drive, and no control byte.
bool safe_archive_name(std::string_view name);
std::string hex32(const uint8_t digest[32]);

// ---- install ----

// Unpacks the archive and moves it into <root>/packages/<id>/<version>. With
// replace an installed version is renamed aside, the new one published, then
// the old one deleted (restored when publishing fails). When replace_digest
// is given, only an installed version whose package digest equals it may be
// replaced. The catalog in memory is not touched: callers rescan.
bool install_archive(Runtime& runtime, const std::filesystem::path& archive, std::string& package_id,
                     std::string& version, std::string* error, bool replace,
                     const std::string* replace_digest = nullptr);
// Provider member 7: install without replacing, rescan, select the new version.
int provider_install(void* context, const char* path);

// ---- export and digest ----

void put16(std::vector<uint8_t>& bytes, uint16_t value);
void put32(std::vector<uint8_t>& bytes, uint32_t value);
// Every regular file below the folder, sorted, as a stored ZIP without
// timestamps: the same content always gives the same bytes.
bool zip_store_tree(const std::filesystem::path& folder, std::vector<uint8_t>& bytes, std::string* error);
// Lowercase hex SHA-256 of the folder's export, remembered per id and version.
bool package_digest(Runtime& runtime, const std::string& package_id, const std::string& version, std::string& out);

}  // namespace RERIReriru

// Installs a package received as bytes when they match the digest its sender
// announced (64 hex digits, either case). A different installed copy of the
// same id and version is never replaced. 1 on success.
int snes_mod_runtime_install_blob_c(const uint8_t* data, uint32_t size, const char* expected_digest, char* id_buffer,
                                    uint32_t id_size, char* version_buffer, uint32_t version_size, char* error_buffer,
                                    uint32_t error_size);
// The package digest of a version (empty = the version in force) into a
// buffer of at least 65 bytes; 1 on success.
int snes_mod_runtime_package_digest_c(const char* package_id, const char* version, char* buffer, uint32_t size);
// The version's export as a heap blob (release with
// snes_mod_runtime_free_blob_c) and its digest; 1 on success.
int snes_mod_runtime_export_package_c(const char* package_id, const char* version, uint8_t** blob,
                                      int32_t* length, char* digest_buffer, uint32_t digest_size, char* error_buffer,
                                      uint32_t error_size);
void snes_mod_runtime_free_blob_c(void* blob);

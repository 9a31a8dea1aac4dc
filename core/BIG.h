#pragma once
// Archive headers (".big", ".viv"): recognise the header form, tell its size, count
// the members and find a member by name (without regard to ASCII case) or by index.
// Every number of the format is big-endian.
//
// Two header forms:
//   3  "BIG" + width character ('F' = 4, '1'..'8'), count (u32 @8), header size
//      (u32 @12), directory from byte 16; offsets W bytes (low 32 bits used when W > 4),
//      sizes min(W, 4) bytes.
//   1  0xC0FB (u16 @0), header size - 4 (u16 @2), count (u16 @4), directory from
//      byte 6; offsets and sizes 3 bytes.
//   0  anything else.
// Directory entries: offset, size, zero-terminated name. When the last 8 bytes of the
// header region are a letter, three decimal digits and a 32-bit value, they are a
// trailer and the directory ends before them: every entry that starts before the
// directory end is read, its name bounded by the header region.
//
// The header is outside input. Every function takes the number of bytes of the
// buffer it may read (`bytes`) and never reads beyond them. Directory functions need
// the whole header region in the buffer (bytes >= BIG_sizeofheader): an incomplete or
// corrupt directory gives "not found" (null, 0). Entries that would run past the
// header region or the buffer end the walk. BIG_checkheader tells exactly what is
// wrong with a header and prints it with the file's name; the mount and whole-archive
// loaders call it once so that a bad archive is reported, not silently empty.
//
// Member offsets and sizes are what the directory says; a caller reading the member
// from the archive file checks them against the file's size. BIG_locate, which works
// on an archive held whole in memory, checks them against the image itself.
//
// The functions keep no state and may be called from any thread (the file system
// calls them on the disc-reading thread).

#include <cstddef>
#include <cstdint>

// 3, 1 or 0 (table above). A buffer too short for its form's fixed header (16 or 6
// bytes) is not recognised (0).
int BIG_typeofheader(const void* header, size_t bytes);
// The header size the header declares (may exceed `bytes`: the caller then reads the
// rest); 0 when the form is not recognised.
uint32_t BIG_sizeofheader(const void* header, size_t bytes);
// The member count; 0 when the form is not recognised or when the directory does not
// hold as many whole entries as the count says (a corrupt header).
int32_t BIG_count(const void* header, size_t bytes);

// Finds a member by name (name given) or, with a null name, by its 0-based index.
// Returns the member's name inside the header, or null; `offset` and `size`, when
// given, receive the member's offset from the archive start and its size in bytes, or
// 0 and 0.
const char* BIG_locateentryz(const void* header, size_t bytes, const char* name, int32_t index,
                             uint32_t* offset, uint32_t* size);
// The member's offset; 0 when absent or when the name is null.
uint32_t BIG_locateoffset(const void* header, size_t bytes, const char* name);
uint32_t BIG_locateoffsetz(const void* header, size_t bytes, const char* name);

// For an archive held whole in memory (`bytes` = the image's size): the address of the
// member's first byte, or null when absent, when its offset is 0 or when the member
// does not lie wholly inside the image.
const void* BIG_locate(const void* image, size_t bytes, const char* name);
const void* BIG_locatez(const void* image, size_t bytes, const char* name);
void* BIG_locate(void* image, size_t bytes, const char* name);
void* BIG_locatez(void* image, size_t bytes, const char* name);

// Copies the name of the member at the 0-based index into `buffer` (capacity bytes,
// terminator included) and returns the buffer. For an index beyond the last member, or
// a name that does not fit the capacity (it is not cut short), the buffer receives an
// empty text (when capacity > 0) and the result is null.
char* BIG_name(const void* header, size_t bytes, int32_t index, char* buffer, size_t capacity);

// The second set does the same work; the BIG_ lookups delegate to BIG2_locateentryz.
int BIG2_typeofheader(const void* header, size_t bytes);
uint32_t BIG2_sizeofheader(const void* header, size_t bytes);
const char* BIG2_locateentry(const void* header, size_t bytes, const char* name, int32_t index,
                             uint32_t* offset, uint32_t* size);
const char* BIG2_locateentryz(const void* header, size_t bytes, const char* name, int32_t index,
                              uint32_t* offset, uint32_t* size);
// 8 when the header region ends with a trailer, filling `number` (the three digits'
// value) and `value` (the trailer's last 4 bytes); else 0, outputs untouched.
int BIG2_debuginfo(const void* header, size_t bytes, int32_t* number, uint32_t* value);

// What is wrong with a header, if anything.
enum class BigHeaderStatus : int {
  Ok = 0,
  NotAnArchive,        // neither form, or shorter than its fixed header
  BadOffsetWidth,      // form 3 width character is not 'F' or '1'..'8'
  HeaderSizeTooSmall,  // the declared header size ends inside the fixed header
  HeaderIncomplete,    // the buffer holds fewer bytes than the declared header size
  EntryPastDirectory,  // an entry's fields or name run past the header region
  CountPastDirectory,  // the directory holds fewer entries than the count
};

// Checks the whole header: form, width, header size against `bytes`, and every entry up
// to the count. On a fault prints "BIG: <fileName>: <what>" on the alert channel when
// fileName is given. Returns the status (Ok for a sound header).
BigHeaderStatus BIG_checkheader(const void* header, size_t bytes, const char* fileName);
// A short English text for a status.
const char* BIG_statustext(BigHeaderStatus status);

// The file table and resource sets: NAME.PTH directories and NAME.DAT data, loaded by entry name.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int32_t FILE_TABLE_SIZE = 20;
constexpr uint32_t DEFAULT_PATH_BUFFER_SIZE = 14000;

// Destinations of LoadResource.
enum : int32_t { RES_SCRATCH = 0, RES_POOL = 1, RES_TRASH = 2, RES_SCREEN = 3 };

extern char ResourceDir[64];     // "" or a directory ending in a backslash
extern char CurrentSet[32];      // upper-case name of the set whose directory is loaded
extern uint8_t* PathBuffer;      // the loaded .PTH, a trash block
extern uint32_t PathBufferSize;  // capacity taken for the directory buffer at each pool reset
extern uint32_t PthLength;
extern uint32_t DatLength;  // length of the current set's .DAT, from its last entry
extern uint32_t ResSize;    // the entry found last
extern uint32_t ResOffset;
extern uint8_t* ResourceCache;  // the cached .DAT, or 0
extern FILE* FileTable[FILE_TABLE_SIZE];

// Sets the directory every resource file is read from ("INGAME", "\FRONTEND", "HISCORE\"): one
// leading backslash is dropped and a trailing one added. A name that does not fit is refused and
// leaves the directory empty.
void SetResourceDir(const char* directory);

// Loads one entry of a set into the destination: RES_POOL a new pool block, RES_TRASH a new trash
// block, RES_SCREEN the screen picture buffer (the entry must be exactly its size), anything else
// scratch at the pool's top, not reserved. Returns the bytes' address, or 0 when the entry is
// missing, cannot be read or does not fit the memory left (nothing is then left allocated).
uint8_t* LoadResource(const char* setName, const char* entryName, int32_t destination);

// Looks an entry up in the current set (case-insensitively for a to z): 1 with ResSize and
// ResOffset set, or 0.
int32_t FindResource(const char* entryName);

// Makes a set current, loading its directory unless it already is. A set whose directory cannot
// be read counts as empty and is not kept current.
void OpenResourceSet(const char* setName);

// Reads the entry FindResource found last into the destination (as LoadResource).
uint8_t* ReadResource(int32_t destination);

// Makes a set current and reads its whole .DAT into a new trash block; loads are then served from
// it until UncacheResourceSet. A .DAT that does not fit the memory left is not cached.
void CacheResourceSet(const char* setName);

// Frees the cached .DAT (it must be the newest trash block).
void UncacheResourceSet();

// Called on every pool reset: takes the directory buffer, forgets the current and cached sets and
// the resource directory, and empties the file table.
void InitFileSystem(uint32_t directoryBufferSize);

// Opens a game file: mode 0 read, 1 write, 2 read as well. Returns its slot 0 to 19, or -1 for a
// bad mode, a full table or a file that cannot be opened.
int32_t OpenFile(const char* name, int32_t mode);

// Opens a game file for update ("wb+"), otherwise as OpenFile.
int32_t OpenFileForUpdate(const char* name);

// Opens ResourceDir + file name for reading.
int32_t OpenResourceFile(const char* fileName);

// Moves in an open file: origin 0 from the start, 1 from here, 2 from the end (others count as
// 0). Returns the new position, or -1.
int32_t SeekFile(int32_t slot, int32_t offset, int32_t origin);

// Reads or writes exactly `bytes`: 1 when all of them went, else 0.
int32_t ReadFile(int32_t slot, void* buffer, uint32_t bytes);
int32_t WriteFile(int32_t slot, const void* buffer, uint32_t bytes);

// Closes a file and frees its slot: 1, or -1 when the close failed or the slot was not open. The
// slot is freed after a failed close too: the stream is gone either way.
int32_t CloseFile(int32_t slot);

// 0 when the two strings are equal, else 1.
int32_t StringsDiffer(const char* a, const char* b);

// Turns a to z into A to Z in place; UpperCaseString also returns the text.
void UpperCase(char* text);
char* UpperCaseString(char* text);

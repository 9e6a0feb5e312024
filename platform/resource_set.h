// The file table and resource sets: NAME.PTH directories and NAME.DAT data, loaded by entry name.
#pragma once

#include <cstdint>

constexpr int32_t FILE_TABLE_SIZE = 20;
constexpr uint32_t DEFAULT_PATH_BUFFER_SIZE = 14000;

// Destinations of LoadResource.
enum : int32_t { RES_SCRATCH = 0, RES_POOL = 1, RES_TRASH = 2, RES_SCREEN = 3 };

extern char ResourceDir[64];
extern char CurrentSet[32];
extern uint8_t* PathBuffer;
extern uint32_t PathBufferSize;
extern uint32_t PthLength;
extern uint32_t DatLength;
extern uint32_t ResSize;
extern uint32_t ResOffset;
extern uint8_t* ResourceCache;

void SetResourceDir(const char* directory);
uint8_t* LoadResource(const char* setName, const char* entryName, int32_t destination);
int32_t FindResource(const char* entryName);
void OpenResourceSet(const char* setName);
uint8_t* ReadResource(int32_t destination);
void CacheResourceSet(const char* setName);
void UncacheResourceSet();
void InitFileSystem(uint32_t directoryBufferSize);

int32_t OpenFile(const char* name, int32_t mode);
int32_t OpenResourceFile(const char* fileName);
int32_t SeekFile(int32_t slot, int32_t offset, int32_t origin);
int32_t ReadFile(int32_t slot, void* buffer, uint32_t bytes);
int32_t WriteFile(int32_t slot, const void* buffer, uint32_t bytes);
int32_t CloseFile(int32_t slot);

int32_t StringsDiffer(const char* a, const char* b);
void UpperCase(char* text);
char* UpperCaseString(char* text);

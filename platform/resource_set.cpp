// Resource sets read through a small table of C streams, optionally cached whole in a trash block.
#include "platform/resource_set.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "host/files.h"
#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/memory_pool.h"
#include "platform/screen_picture.h"

char ResourceDir[64] = "";
char CurrentSet[32] = "";
uint8_t* PathBuffer = nullptr;
uint32_t PathBufferSize = DEFAULT_PATH_BUFFER_SIZE;
uint32_t PthLength = 0;
uint32_t DatLength = 0;
uint32_t ResSize = 0;
uint32_t ResOffset = 0;
uint8_t* ResourceCache = nullptr;
FILE* FileTable[FILE_TABLE_SIZE] = {};

namespace {

// Longest entry name a lookup accepts, with its NUL.
constexpr size_t ENTRY_NAME_MAX = 128;
// Room for ResourceDir + set name + ".PTH".
constexpr size_t SET_PATH_MAX = sizeof ResourceDir + sizeof CurrentSet + 8;

// What InitFileSystem really took for the directory buffer: PathBufferSize may change after it.
uint32_t PathBufferCapacity = 0;
// Bytes of the cache block, so a copy from it never leaves the block.
uint32_t CacheLength = 0;
// The entry FindResource found last, for messages.
char FoundName[ENTRY_NAME_MAX] = "";
// The current set's directory was refused: the .DAT length its last entry gives is not to be
// held against the .DAT.
bool DirectoryRefused = false;

uint64_t RoundUp4(uint32_t bytes) {
    return (uint64_t{bytes} + 3) & ~uint64_t{3};
}

// Copies text upper-cased into a buffer of `capacity` bytes; false when it does not fit.
bool CopyUpper(char* out, size_t capacity, const char* text) {
    if (text == nullptr) text = "";
    const size_t length = strnlen(text, capacity);
    if (length >= capacity) return false;
    std::memcpy(out, text, length + 1);
    UpperCase(out);
    return true;
}

// The game path of one of the current set's files: ResourceDir + CurrentSet + extension.
void SetFilePath(char (&path)[SET_PATH_MAX], const char* extension) {
    std::snprintf(path, sizeof path, "%s%s%s", ResourceDir, CurrentSet, extension);
}

// No set is current: every lookup gives 0 until a set opens.
void ForgetCurrentSet() {
    CurrentSet[0] = '\0';
    PthLength = 0;
    DatLength = 0;
    DirectoryRefused = false;
}

// The .DAT's own length against the one its directory gives: shorter, and the entries past its
// end cannot be read; longer, and the directory lacks the entries of the rest (one cut between
// two entries). Said unless the directory itself was refused.
void CheckDatLength(const char* datPath, int32_t length) {
    if (DirectoryRefused || length < 0 || static_cast<uint32_t>(length) == DatLength) return;
    if (static_cast<uint32_t>(length) < DatLength) {
        ReportRefusedFileOnce(datPath,
                              "it holds %d bytes, fewer than the %u its directory %s.PTH gives it",
                              length, DatLength, CurrentSet);
        return;
    }
    char pthPath[SET_PATH_MAX];
    SetFilePath(pthPath, ".PTH");
    ReportRefusedFileOnce(pthPath, "its entries cover %u of the %d bytes of %s.DAT", DatLength,
                          length, CurrentSet);
}

// An entry's name as a message shows it: printable characters, the rest as dots.
void ShownName(char (&out)[40], const uint8_t* name) {
    size_t n = 0;
    for (; n + 1 < sizeof out && name[n] != 0; ++n)
        out[n] = name[n] >= 0x20 && name[n] < 0x7F ? static_cast<char>(name[n]) : '.';
    out[n] = '\0';
}

// The byte after the name of the directory entry at position, or 0 when the entry is cut short
// (no NUL, or fewer than 8 bytes of size and offset after it).
uint32_t EntryFields(uint32_t position) {
    const uint8_t* entry = PathBuffer + position;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(entry, 0, PthLength - position));
    if (nul == nullptr) return 0;
    const uint32_t fields = position + static_cast<uint32_t>(nul - entry) + 1;
    return PthLength - fields < 8 ? 0 : fields;
}

// Walks the directory just read: every entry whole, and inside the .DAT its last entry gives.
// Lookups go on as before; a fault is only said.
void CheckDirectory(const char* path) {
    for (uint32_t position = 0; position < PthLength;) {
        const uint32_t fields = EntryFields(position);
        if (fields == 0) {
            DirectoryRefused = true;
            ReportRefusedFileOnce(path, "its entry at byte %u is cut short", position);
            return;
        }
        position = fields + 8;
    }
    for (uint32_t position = 0; position < PthLength;) {
        const uint32_t fields = EntryFields(position);
        const uint64_t end =
            uint64_t{GetLE32(PathBuffer + fields)} + GetLE32(PathBuffer + fields + 4);
        if (end > DatLength) {
            DirectoryRefused = true;
            char name[40];
            ShownName(name, PathBuffer + position);
            ReportRefusedFileOnce(
                path, "its entry %s ends at byte %llu, past its last entry's end at byte %u", name,
                static_cast<unsigned long long>(end), DatLength);
            return;
        }
        position = fields + 8;
    }
}

// Says why one of the current set's files would not open; `error` is the errno the open left.
void SayNotOpened(const char* path, int error) {
    switch (error) {
        case ENOENT:
            ReportRefusedFileOnce(path, "it is missing");
            break;
        case EISDIR:
            ReportRefusedFileOnce(path, "it is a directory");
            break;
        case ENXIO:  // a FIFO or a device: never waited for
            ReportRefusedFileOnce(path, "it is not a regular file");
            break;
        case EMFILE:
            ReportRefusedFileOnce(path, "too many files are open");
            break;
        default:
            ReportRefusedFileOnce(path, "it cannot be read");
            break;
    }
}

bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < FILE_TABLE_SIZE && FileTable[slot] != nullptr;
}

int32_t OpenWithMode(const char* name, const char* mode) {
    if (name == nullptr) return -1;
    for (int32_t slot = 0; slot < FILE_TABLE_SIZE; ++slot) {
        if (FileTable[slot] != nullptr) continue;
        FILE* file = host::OpenGameFile(name, mode);
        if (file == nullptr) return -1;
        FileTable[slot] = file;
        return slot;
    }
    errno = EMFILE;
    return -1;
}

// Checks, before anything is opened or allocated, that the destination can take ResSize bytes:
// a size from the file must never make the pool run out.
bool DestinationAccepts(int32_t destination) {
    if (destination == RES_POOL || destination == RES_TRASH) {
        if (PoolHasRoom(ResSize)) return true;
        DebugPrint("No room for resource %s (%u bytes) in the pool", FoundName, ResSize);
        return false;
    }
    if (destination == RES_SCREEN) {
        if (ScreenPictureBuffer() == nullptr) return false;
        if (ResSize != ScreenPictureSize()) {
            DebugPrint("Resource %s is not a screen picture", FoundName);
            return false;
        }
        return true;
    }
    if (ResSize > PoolBytesFree()) {
        DebugPrint("No room for resource %s at the pool top", FoundName);
        return false;
    }
    return true;
}

uint8_t* TakeDestination(int32_t destination) {
    switch (destination) {
        case RES_POOL:
            return AllocMemory(ResSize);
        case RES_TRASH:
            return AllocTrash(ResSize);
        case RES_SCREEN:
            return ScreenPictureBuffer();
        default:
            return Pool.PoolTop;
    }
}

// A load that failed gives its block back; it is always the newest, as nothing else allocates
// between taking it and reading into it.
void ReleaseDestination(int32_t destination, uint8_t* block) {
    if (destination == RES_POOL && Pool.PoolTop == block + RoundUp4(ResSize)) {
        SetMemoryTop(block);
    } else if (destination == RES_TRASH && Pool.TrashCount > 0 &&
               Pool.TrashStart[Pool.TrashCount - 1] == block) {
        FreeTrash(block);
    }
}

}  // namespace

void SetResourceDir(const char* directory) {
    const char* text = directory != nullptr ? directory : "";
    if (text[0] == '\\') ++text;
    const size_t length = strnlen(text, sizeof ResourceDir);
    const size_t slash = length > 0 && text[length - 1] != '\\' ? 1 : 0;
    if (length + slash >= sizeof ResourceDir) {
        DebugPrint("Resource directory too long: %s", text);
        ResourceDir[0] = '\0';
        return;
    }
    std::memcpy(ResourceDir, text, length);
    if (slash) ResourceDir[length] = '\\';
    ResourceDir[length + slash] = '\0';
}

void OpenResourceSet(const char* setName) {
    char name[sizeof CurrentSet];
    if (!CopyUpper(name, sizeof name, setName)) {
        DebugPrint("Resource set name too long: %s", setName);
        ForgetCurrentSet();
        return;
    }
    if (CurrentSet[0] != '\0' && StringsDiffer(name, CurrentSet) == 0) return;

    // The set becomes current only once its whole directory is in the buffer.
    ForgetCurrentSet();
    char fileName[sizeof CurrentSet + 8];
    std::snprintf(fileName, sizeof fileName, "%s.PTH", name);
    char path[SET_PATH_MAX];
    std::snprintf(path, sizeof path, "%s%s", ResourceDir, fileName);
    const int32_t slot = OpenResourceFile(fileName);
    if (slot < 0) {
        const int error = errno;
        DebugPrint("Cannot open %s", path);
        SayNotOpened(path, error);
        return;
    }
    const int32_t length = SeekFile(slot, 0, 2);
    const uint32_t capacity =
        PathBufferSize < PathBufferCapacity ? PathBufferSize : PathBufferCapacity;
    bool read = false;
    if (length < 0) {
        DebugPrint("Cannot read %s", path);
        ReportRefusedFileOnce(path, "it cannot be read");
    } else if (static_cast<uint32_t>(length) > capacity) {
        DebugPrint("Path Length too BIG!");
        ReportRefusedFileOnce(path, "it holds %d bytes, more than the %u of the directory buffer",
                              length, capacity);
    } else if (length < 8) {
        DebugPrint("Resource directory %s is too short", path);
        // The set has no entries: every lookup in it fails.
        if (length > 0) {
            ReportRefusedFileOnce(path, "it holds %d bytes, too few for one entry", length);
        } else {
            ReportRefusedFileOnce(path, "it is empty");
        }
    } else {
        read = SeekFile(slot, 0, 0) == 0 &&
               ReadFile(slot, PathBuffer, static_cast<uint32_t>(length)) == 1;
        if (!read) {
            DebugPrint("Cannot read %s", path);
            ReportRefusedFileOnce(path, "it cannot be read");
        }
    }
    CloseFile(slot);
    if (!read) return;

    // The .DAT's length is where the last entry ends.
    const uint8_t* last = PathBuffer + length - 8;
    const uint64_t datLength = uint64_t{GetLE32(last)} + GetLE32(last + 4);
    if (datLength > UINT32_MAX) {
        DebugPrint("Bad entry in resource directory %s", path);
        ReportRefusedFileOnce(path, "its last entry ends at byte %llu, past 4 GB",
                              static_cast<unsigned long long>(datLength));
        return;
    }
    PthLength = static_cast<uint32_t>(length);
    DatLength = static_cast<uint32_t>(datLength);
    std::memcpy(CurrentSet, name, sizeof name);
    CheckDirectory(path);
}

int32_t FindResource(const char* entryName) {
    char name[ENTRY_NAME_MAX];
    if (!CopyUpper(name, sizeof name, entryName)) {
        DebugPrint("Resource name too long: %s", entryName);
        return 0;
    }
    uint32_t position = 0;
    while (position < PthLength) {
        const uint8_t* entry = PathBuffer + position;
        const uint32_t fields = EntryFields(position);
        if (fields == 0) {
            char path[SET_PATH_MAX];
            SetFilePath(path, ".PTH");
            DebugPrint("Bad entry in resource directory %s", path);
            return 0;
        }
        if (std::strcmp(reinterpret_cast<const char*>(entry), name) == 0) {
            ResSize = GetLE32(PathBuffer + fields);
            ResOffset = GetLE32(PathBuffer + fields + 4);
            std::memcpy(FoundName, name, sizeof name);
            return 1;
        }
        position = fields + 8;
    }
    DebugPrint("Cannot find %s within resource file %s", name, CurrentSet);
    return 0;
}

uint8_t* ReadResource(int32_t destination) {
    char path[SET_PATH_MAX];
    SetFilePath(path, ".DAT");
    const uint64_t end = uint64_t{ResOffset} + ResSize;
    if (end > DatLength || (ResourceCache != nullptr && end > CacheLength)) {
        DebugPrint("Resource %s lies outside %s", FoundName, path);
        return nullptr;
    }
    if (!DestinationAccepts(destination)) return nullptr;

    if (ResourceCache != nullptr) {
        uint8_t* block = TakeDestination(destination);
        if (ResSize > 0) std::memcpy(block, ResourceCache + ResOffset, ResSize);
        return block;
    }

    char fileName[sizeof CurrentSet + 8];
    std::snprintf(fileName, sizeof fileName, "%s.DAT", CurrentSet);
    const int32_t slot = OpenResourceFile(fileName);
    if (slot < 0) {
        const int error = errno;
        DebugPrint("Cannot open resource %s", path);
        SayNotOpened(path, error);
        return nullptr;
    }
    const int32_t length = SeekFile(slot, 0, 2);
    if (length < 0 || end > static_cast<uint64_t>(length)) {
        DebugPrint("Resource %s lies outside %s", FoundName, path);
        if (length < 0) ReportRefusedFileOnce(path, "it cannot be read");
        CheckDatLength(path, length);
        CloseFile(slot);
        return nullptr;
    }
    CheckDatLength(path, length);
    uint8_t* block = TakeDestination(destination);
    // end fits the file's int32 length, so the offset does too.
    const auto offset = static_cast<int32_t>(ResOffset);
    const bool read = SeekFile(slot, offset, 0) == offset && ReadFile(slot, block, ResSize) == 1;
    CloseFile(slot);
    if (!read) {
        DebugPrint("Cannot read %s from %s", FoundName, path);
        ReportRefusedFileOnce(path, "it cannot be read");
        ReleaseDestination(destination, block);
        return nullptr;
    }
    return block;
}

uint8_t* LoadResource(const char* setName, const char* entryName, int32_t destination) {
    OpenResourceSet(setName);
    if (!FindResource(entryName)) return nullptr;
    return ReadResource(destination);
}

void CacheResourceSet(const char* setName) {
    DebugPrint("Caching Resource %s", setName);
    if (ResourceCache != nullptr) DebugPrint("Cannot CACHE more than one resource!");
    // An earlier cache block stays held until the pool is reset.
    ResourceCache = nullptr;
    CacheLength = 0;
    OpenResourceSet(setName);
    if (CurrentSet[0] == '\0') return;

    char fileName[sizeof CurrentSet + 8];
    std::snprintf(fileName, sizeof fileName, "%s.DAT", CurrentSet);
    const int32_t slot = OpenResourceFile(fileName);
    char path[SET_PATH_MAX];
    SetFilePath(path, ".DAT");
    if (slot < 0) {
        const int error = errno;
        DebugPrint("Cannot open resource file.");
        SayNotOpened(path, error);
        return;
    }
    const int32_t length = SeekFile(slot, 0, 2);
    if (length < 0 || static_cast<uint32_t>(length) < DatLength) {
        DebugPrint("Cannot read resource file %s", path);
        if (length < 0) ReportRefusedFileOnce(path, "it cannot be read");
        CheckDatLength(path, length);
        CloseFile(slot);
        return;
    }
    CheckDatLength(path, length);
    if (!PoolHasRoom(DatLength)) {
        DebugPrint("No room to cache resource file %s (%u bytes)", path, DatLength);
        CloseFile(slot);
        return;
    }
    uint8_t* block = AllocTrash(DatLength);
    const bool read = SeekFile(slot, 0, 0) == 0 && ReadFile(slot, block, DatLength) == 1;
    CloseFile(slot);
    if (!read) {
        DebugPrint("Cannot read resource file %s", path);
        ReportRefusedFileOnce(path, "it cannot be read");
        FreeTrash(block);
        return;
    }
    ResourceCache = block;
    CacheLength = DatLength;
}

void UncacheResourceSet() {
    if (ResourceCache == nullptr) return;
    FreeTrash(ResourceCache);
    ResourceCache = nullptr;
    CacheLength = 0;
}

void InitFileSystem(uint32_t directoryBufferSize) {
    for (FILE*& file : FileTable) {
        if (file != nullptr) std::fclose(file);
        file = nullptr;
    }
    PathBuffer = AllocTrash(directoryBufferSize);
    PathBufferCapacity = directoryBufferSize;
    ResourceCache = nullptr;
    CacheLength = 0;
    ForgetCurrentSet();
    ForgetRefusedFiles();
    ResourceDir[0] = '\0';
    ResSize = 0;
    ResOffset = 0;
}

int32_t OpenFile(const char* name, int32_t mode) {
    switch (mode) {
        case 0:
            return OpenWithMode(name, "rb");
        case 1:
            return OpenWithMode(name, "wb");
        case 2:
            // The old "rwb" mode text opens for reading only.
            return OpenWithMode(name, "rb");
        default:
            return -1;
    }
}

int32_t OpenFileForUpdate(const char* name) {
    return OpenWithMode(name, "wb+");
}

int32_t OpenResourceFile(const char* fileName) {
    char path[256];
    const int written =
        std::snprintf(path, sizeof path, "%s%s", ResourceDir, fileName != nullptr ? fileName : "");
    if (written < 0 || static_cast<size_t>(written) >= sizeof path) return -1;
    return OpenFile(path, 0);
}

int32_t SeekFile(int32_t slot, int32_t offset, int32_t origin) {
    if (!ValidSlot(slot)) return -1;
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    if (std::fseek(FileTable[slot], offset, whence) != 0) return -1;
    const long position = std::ftell(FileTable[slot]);
    if (position < 0 || position > INT32_MAX) return -1;
    return static_cast<int32_t>(position);
}

int32_t ReadFile(int32_t slot, void* buffer, uint32_t bytes) {
    if (!ValidSlot(slot)) return 0;
    if (bytes == 0) return 1;
    return std::fread(buffer, bytes, 1, FileTable[slot]) == 1 ? 1 : 0;
}

int32_t WriteFile(int32_t slot, const void* buffer, uint32_t bytes) {
    if (!ValidSlot(slot)) return 0;
    if (bytes == 0) return 1;
    return std::fwrite(buffer, bytes, 1, FileTable[slot]) == 1 ? 1 : 0;
}

int32_t CloseFile(int32_t slot) {
    if (!ValidSlot(slot)) return -1;
    const int result = std::fclose(FileTable[slot]);
    FileTable[slot] = nullptr;
    return result == 0 ? 1 : -1;
}

int32_t StringsDiffer(const char* a, const char* b) {
    return std::strcmp(a, b) == 0 ? 0 : 1;
}

void UpperCase(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    }
}

char* UpperCaseString(char* text) {
    UpperCase(text);
    return text;
}

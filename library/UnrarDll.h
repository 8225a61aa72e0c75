#pragma once

// Our own declarations of the UnRAR shared library's C interface (the system
// package ships the library without its header). Only what the RAR reader uses is
// declared. The records are byte-packed, as the library lays them out; their
// layout is checked against real archives by the tests.

#include <cstddef>

extern "C" {

// Messages the library sends to the registered callback.
enum {
    UnrarMessageChangeVolume = 0,
    UnrarMessageProcessData = 1,
    UnrarMessageNeedPassword = 2,
    UnrarMessageChangeVolumeWide = 3,
    UnrarMessageNeedPasswordWide = 4
};

enum { UnrarOpenList = 0, UnrarOpenExtract = 1 };
enum { UnrarSkip = 0, UnrarTest = 1 };
enum { UnrarSuccess = 0, UnrarEndOfArchive = 10, UnrarMissingPassword = 22, UnrarBadPassword = 24 };

// Flags of an entry header.
enum {
    UnrarEntrySplitBefore = 0x01,
    UnrarEntrySplitAfter = 0x02,
    UnrarEntryEncrypted = 0x04,
    UnrarEntryDirectory = 0x20
};

// Flags of the archive, from the open record.
enum { UnrarArchiveSolid = 0x0008, UnrarArchiveEncryptedHeaders = 0x0080 };

typedef int (*UnrarCallback)(unsigned int message, long userData, long first, long second);

#pragma pack(push, 1)

struct UnrarOpenRecord {
    char* archiveName;
    wchar_t* archiveNameWide;
    unsigned int openMode;
    unsigned int openResult;
    char* commentBuffer;
    unsigned int commentBufferSize;
    unsigned int commentSize;
    unsigned int commentState;
    unsigned int archiveFlags;
    UnrarCallback callback;
    long userData;
    unsigned int openFlags;
    wchar_t* commentBufferWide;
    unsigned int reserved[25];
};

struct UnrarHeaderRecord {
    char archiveName[1024];
    wchar_t archiveNameWide[1024];
    char fileName[1024];
    wchar_t fileNameWide[1024];
    unsigned int flags;
    unsigned int packedSize;
    unsigned int packedSizeHigh;
    unsigned int unpackedSize;
    unsigned int unpackedSizeHigh;
    unsigned int hostSystem;
    unsigned int fileCrc;
    unsigned int fileTime;
    unsigned int unpackVersion;
    unsigned int method;
    unsigned int fileAttributes;
    char* commentBuffer;
    unsigned int commentBufferSize;
    unsigned int commentSize;
    unsigned int commentState;
    unsigned int dictionarySize;
    unsigned int hashType;
    char hash[32];
    unsigned int redirectType;
    wchar_t* redirectName;
    unsigned int redirectNameSize;
    unsigned int directoryTarget;
    unsigned int modificationTimeLow;
    unsigned int modificationTimeHigh;
    unsigned int creationTimeLow;
    unsigned int creationTimeHigh;
    unsigned int accessTimeLow;
    unsigned int accessTimeHigh;
    unsigned int reserved[988];
};

#pragma pack(pop)

static_assert(sizeof(wchar_t) == 4, "the library's wide names are 32-bit on this platform");
static_assert(offsetof(UnrarHeaderRecord, fileNameWide) == 6144, "header record layout");
static_assert(offsetof(UnrarHeaderRecord, flags) == 10240, "header record layout");
static_assert(offsetof(UnrarHeaderRecord, unpackedSize) == 10252, "header record layout");
static_assert(offsetof(UnrarHeaderRecord, modificationTimeLow) == 10364, "header record layout");

void* RAROpenArchiveEx(UnrarOpenRecord* archive);
int RARCloseArchive(void* handle);
int RARReadHeaderEx(void* handle, UnrarHeaderRecord* header);
int RARProcessFile(void* handle, int operation, char* destinationPath, char* destinationName);
void RARSetCallback(void* handle, UnrarCallback callback, long userData);
int RARGetDllVersion();
}

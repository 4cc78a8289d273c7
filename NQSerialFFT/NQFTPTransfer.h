// A small FTP client: upload of a local file into an FTP directory, download
// of an FTP file into the working directory, and a printed directory listing.
// The relay's upload thread uses the upload to send the live block once a
// second; each 2200-byte read of the carrier file becomes a live block.
//
// mainCFFTP returns at once; the transfer runs on a worker thread of the
// network layer and leaves its outcome in the flags (uploadComplete and
// upComplete in WebLiveBlock.h, downComplete here).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/net/Transfer.h"

namespace studio {

enum FTPMode : int {
    FTPDownload = 0,
    FTPUpload = 1,
    FTPListing = 108, // 'l'
};

// Set again by an upload error; cleared by every start.
extern std::atomic<int> firsttimemainCFFTP;
// Outcome of the last download: 1 after it ended well, 0 after a failure.
extern std::atomic<int> downComplete;

// One transfer's record.
struct MyStreamInfo {
    static constexpr int kBufferSize = 32768;
    std::FILE* local = nullptr; // upload: the file read; download: the file written
    int64_t fileSize = 0;       // download: size the server reported, 0 when none
    int64_t totalWritten = 0;   // download: bytes written so far
    int pendingCount = 0;       // bytes at the start of buffer not yet sent / parsed
    bool blockWritten = false;  // upload: a live block was built in this transfer
    int lastRead = 0;
    uint8_t buffer[kBufferSize];
};

// Starts one transfer; returns 0 when it started, -1 when it could not start
// (the reason is printed). url: FTP directory (upload, listing) or file
// (download); name: upload stream name (its last path component names the
// remote file); localPath: the carrier file of an upload. user and password
// may be empty for anonymous access; they are never printed.
int mainCFFTP(int mode, const char* url, const char* name, const char* user, const char* password,
              const char* localPath);

// Servers ("ftp://host:port", "http://host:port", as PasswordStore::serverOf
// names them) to which the user allowed a login without TLS for this session.
// Every other server gets the password only over TLS. The network layer's
// list (platform::net::plainLoginAllowed), which every transfer follows.
using platform::net::plainLoginAllowed;
using platform::net::setPlainLoginAllowed;
// Why the last upload failed (empty after one that ended well).
std::string lastUploadError();

// Passive mode as the environment's FTP setting says: FTP_PASSIVE non-zero
// (or unset) passive, 0 active.
bool MyFTPPassiveMode();

int getNetUpState();
int getNetDownState();

// Stops the running transfers (switching upload off).
void CFFTCFRunLoopStop();
// Waits until no transfer of this engine runs; false on timeout.
bool waitFTPTransfersIdle(std::chrono::milliseconds timeout);

// Upload source step: fills out with up to max bytes of the local file through
// the record's buffer, building the live block from the first read of exactly
// 2200 bytes. Returns the count, 0 at the end of the file, -1 on a read error.
long MyUploadRead(MyStreamInfo& info, char* out, size_t max);

// Listing step: appends data behind the pending bytes and returns the complete
// entries (lines); a partial last entry stays pending for the next data.
std::vector<std::string> MyDirectoryListingParse(MyStreamInfo& info, const char* data, size_t n);

} // namespace studio

#pragma once
// The recorder of libdurnel: writes the compressed video a caller hands it
// (H.264 or H.265 access units in Annex-B form with 90 kHz timestamps, as a
// stream client delivers them) to a file without re-encoding, as fragmented
// MP4 (".mp4") or Matroska (".mkv") by the path's extension. The file is
// playable at any moment: MP4 fragments (at each key frame and at least every
// second) and Matroska clusters (at least every second) reach the disk as
// they are completed, so a process killed mid-recording leaves a file that
// plays to within about a second of the kill.
//
// Timestamps come from the stream; a jump back or of more than 10 s (a
// reconnection, a seek) continues the file after the time that really
// passed. A change of picture size or codec at a key frame ends the file and
// continues in the next one, "name-2.mp4", "name-3.mp4", ...
//
// Threads: Start, Stop and GetError on the owner's thread; WritePacket on any
// thread (it only copies into a bounded queue and never waits for the disk).
// The recorder's own writer thread muxes and writes, and calls the callback.
// The slot order of every virtual function below is part of the contract.
#include <cstdint>

#ifndef DURNEL_EXPORT
#define DURNEL_EXPORT __attribute__((visibility("default")))
#endif

enum enRecordEvent {
    RecordEventStarted = 0,   // value 0; path: the file, once its header is written
    RecordEventNextFile = 1,  // value: the new file's number (2, 3, ...); path: the new file
    RecordEventStopped = 2,   // value: the last file's duration in ms; path: that file
    RecordEventFailed = 3,    // value: an enRecordError; path: the file concerned
};

enum enRecordError {
    RecordErrorNone = 0,
    RecordErrorUnknownExtension = 1,  // neither .mp4 nor .mkv
    RecordErrorNotWritable = 2,       // the file cannot be created
    RecordErrorDiskFull = 3,          // no space left, or over a file-size or quota limit
    RecordErrorCodec = 4,             // the container cannot hold the stream's codec
    RecordErrorWrite = 5,             // any other write failure
};

// Implemented by the caller; called on the recorder's writer thread. Stopped
// or Failed is the last call of a recording; what was written before a
// failure stays playable.
class StreamRecordCallback {
public:
    virtual void OnRecordEvent(int event, int value, const char* path) = 0;
};

class DURNEL_EXPORT IStreamRecord {
public:
    static IStreamRecord* Create();
    // Stops a recording still running (as Stop), waits for its writer thread
    // and frees the recorder.
    static void Destroy(IStreamRecord** record);

    IStreamRecord(const IStreamRecord&) = delete;
    IStreamRecord& operator=(const IStreamRecord&) = delete;

protected:
    IStreamRecord() {}
    virtual ~IStreamRecord() {}

public:
    // Checks the extension, creates the file and starts the writer thread;
    // packets before the first key frame are skipped. 0, or -1 with GetError
    // telling why (also when it was started before).
    virtual int Start(const char* path, StreamRecordCallback* callback) = 0;
    // One access unit; codecFmt 1 = H.264, 2 = H.265. Copied; a unit that
    // holds no picture (only a delimiter, say) is dropped, and so is every
    // unit while the queue holds more than a few seconds of a busy stream
    // (the file then resumes at the next key frame).
    virtual void WritePacket(const unsigned char* data, int size, int64_t timestamp, int codecFmt) = 0;
    // Returns at once: the writer thread writes what is queued, ends the
    // file and reports Stopped (unless it failed before). 0.
    virtual int Stop() = 0;
    // The enRecordError of the last failed Start.
    virtual int GetError() = 0;
};

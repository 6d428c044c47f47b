#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SetFiles.h"
#include "platform/core/AtomicFolderWriter.h"

// The reading of disk series, shared by the user-set import and the
// navigation data installation: the prompt for the next disk, the staging
// of a disk's files, and the importer that runs the whole series.

class IDiskPrompt {
public:
    virtual ~IDiskPrompt() = default;
    // Asks for the next disk with the prompt; folder comes preset with the
    // last source and receives the folder chosen. False: cancelled.
    virtual bool PromptForDisk(const std::string& prompt, std::string& folder) = 0;
};

// Copies a file of a disk to the staging path "to". from is one entry of
// the disk's folder held (CSeriesDisk::at and its name), opened once and
// copied from that open; a link there is not followed. Refused before any
// byte is copied: what is no regular file (a pipe is never waited on, a
// link never followed), or holds more than limit bytes; after the copy, a
// copy of another size. False with the reason ("not a readable file", ...).
bool StageDiskFile(const std::string& from, const std::string& to, std::uint64_t limit, std::string& why);

// One disk as the importer reads it.
struct CSeriesDisk {
    std::string folder;               // as chosen (messages and settings name it), ends in '/'
    std::string at;                   // where its files are read: the folder held (held), ends in '/'
    std::vector<std::string> upper;   // its regular files, upper-cased, sorted
    std::vector<std::string> names;   // the same as on disk
    std::vector<std::string> others;  // entries that are no regular file (as on disk; links too)
    int number = 1;                   // this disk's number in its series, from 1
    int count = 1;                    // the disks of the series, as this disk's header gives
    // The disk's folder, opened once; at reaches it through this
    // descriptor ("/proc/self/fd/N/", which messages show as folder) while
    // a copy of the disk holds it. The importer lets it go as soon as the
    // disk is staged or refused: never held while the user is asked.
    std::shared_ptr<const CHeldFolder> held;
};

// Reads the disk in folder (absolute): opens the folder once (a link given
// as its path is followed at that open, and only there), holds it and
// lists it through that descriptor into disk; its files are then read as
// entries of the folder held (at). False, with disk.folder set, where the
// folder cannot be opened, entered or listed.
bool ReadDisk(const std::string& folder, CSeriesDisk& disk);

// Where none of a disk's files is a header of the kind but a symbolic
// link under a header's name stands among its other entries (a link on a
// disk is never followed): the message that says so and what to do. Empty
// otherwise.
std::string HeaderLinkText(const CSeriesDisk& disk, ESetFiles kind);

// A file of a disk to be staged, and its name in the stage.
struct CStagedFile {
    std::string name;         // as on the disk
    std::string stagedName;   // in the stage
    std::uint64_t limit = 0;  // the most bytes its reader takes
    bool member = true;       // a member file, whose headers give its length; false: a header
    bool crcLayout = false;   // its file header is of the CRC layout
};

// What a disk check decides: the disk is taken, asked for again, or the
// import ends.
enum class EDiskCheck { accepted, askAgain, refused };

// What differs between the readers of disk series (headers, members,
// texts); the importer below runs the rest. series 0 is the first series;
// a reader may let further series follow (k counts from 1 in each).
class IDiskSeriesKind {
public:
    virtual ~IDiskSeriesKind() = default;
    // The prompt asking for disk k of a series of count disks (also for
    // the first disk when it is asked for again).
    virtual std::string PromptFor(int series, int k, int count) = 0;
    // A disk folder that cannot be listed: shows the message.
    virtual EDiskCheck Unreadable(int series, int k, const std::string& folder) = 0;
    // A disk was listed.
    virtual void Listed(int /*series*/, int /*k*/, const CSeriesDisk& /*disk*/) {}
    // The header check of disk k: its kind, version, order and the series
    // it belongs to. Sets the disk's number and count; shows the refusal.
    virtual EDiskCheck CheckDisk(int series, int k, CSeriesDisk& disk) = 0;
    // After the first disk is taken, before the stage is made; false ends
    // the import (after its message).
    virtual bool Prepare() { return true; }
    // The stage is made: where it is and the folder it will replace; once
    // every disk is staged, again with no stage (its path is the writer's
    // while it holds it, and is not to be kept).
    virtual void Staging(const std::string& /*stage*/, const std::string& /*target*/) {}
    // What the series is read for (an import, an install): a wait for the
    // destination's lock says so.
    virtual EFolderUse GetFolderUse() const { return EFolderUse::import; }
    // Which files make the set and which is its header: the destination's
    // files that the import replaces, its header taken out first.
    virtual ESetFiles GetSetFiles() const = 0;
    // Whether an entry of a disk is one of the set's files, its header
    // among them (an entry that is no regular file then fails the import).
    virtual bool IsSetFile(const std::string& upperName) = 0;
    // The files of a taken disk to stage, in order; false ends the import
    // (after its message).
    virtual bool FilesOf(int series, int k, const CSeriesDisk& disk, std::vector<CStagedFile>& files) = 0;
    // A staged copy is what its reader takes; empty when it passes, else why not.
    virtual std::string CheckStaged(const CStagedFile& /*file*/, const std::string& /*staged*/) { return {}; }
    // How a message names disk k of a series of count disks.
    virtual std::string DiskText(int /*series*/, int k, int /*count*/) { return "disk " + std::to_string(k); }
    // A file of disk k that cannot be staged: shows the message.
    virtual void CopyFailed(int series, int k, int count, const std::string& from, const std::string& name,
                            const std::string& why) = 0;
    // After the last disk of a series: the prompt for the first disk of
    // the series that follows, empty when none follows.
    virtual std::string NextSeries(int /*series*/, const CSeriesDisk& /*last*/) { return {}; }
    // Everything is staged: makes the set whole and checks that it opens,
    // and that the disks' files fit together (where a repeat of another
    // disk's member may stand); false ends the import (after its message).
    virtual bool Complete(const std::string& stage) = 0;
    // The stage cannot be made, or cannot replace the target (the outcome
    // names the folder of previous files that stay kept, if any).
    // refusal: why the destination could not be written to (else empty).
    virtual void StageFailed(const std::string& refusal) = 0;
    virtual void CommitFailed(const CCommitOutcome& outcome) = 0;
    // Progress, and whether the user has cancelled (asked before each disk
    // and each file).
    virtual void SeriesStarting(int /*series*/, int /*count*/) {}
    virtual void DiskStarting(int /*series*/, int /*k*/, const CSeriesDisk& /*disk*/) {}
    virtual void FileStarting(const CStagedFile& /*file*/) {}
    virtual void FileStaged(int /*series*/, int /*k*/, const CSeriesDisk& /*disk*/) {}
    virtual void DiskDone(int /*series*/, int /*k*/) {}
    virtual bool IsCancelled() { return false; }
};

// Imports a disk series into the destination folder (absolute) starting at
// the disk in source: asks for every further disk through the prompt,
// checks each disk through the kind and stages its files in a folder beside
// the destination, each refused before copying when it is no regular file
// or not of the length its file header gives, and checked once copied. A
// member whose staged name came before is taken once when both copies hold
// the same bytes, and fails the import when they differ.
// Only when every disk is in and the kind finds the staged set whole does
// it replace the destination's numbered files (the others stay); anything
// else leaves the destination as it was. Every failure shows its message.
// Each disk is held only while it is read: let go once staged or refused,
// before the next is asked for; a message that only tells waits until then.
// The outcome of the replace: in place (InPlace), maybe with the previous
// files kept after a fault (the caller notes it: ShowKeptAfterCommit); any
// failure before the replace gives unchanged. With chosen, the destination
// as it was taken when the user chose it (FolderIdentity.h): written only
// where it still is that folder, else refused as moved or replaced; without
// it, the folder the path leads to as the import starts.
CCommitOutcome ImportDiskSeries(const std::string& source, const std::string& destination,
                                IDiskPrompt& prompt, IDiskSeriesKind& kind,
                                const CFolderIdentity* chosen = nullptr);

// The first-disk loop of ImportDiskSeries alone: reads the disk in folder
// as the first disk of the first series and, while the kind asks for it
// again, asks for it through the prompt and reads the disk chosen. True
// with folder the one the disk taken was read from; false when cancelled
// or refused.
bool TakeFirstDisk(std::string& folder, IDiskPrompt& prompt, IDiskSeriesKind& kind);

// The longest member file: a file header of 16-bit length, the database
// header, 16-bit record count and length.
constexpr std::uint64_t kMaxMemberFileBytes = 0xFFFF + 16 + std::uint64_t{0xFFFF} * 0xFFFF;

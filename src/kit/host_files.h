// Plain files on the host: bounded reads that refuse anything but a regular file, and the one
// atomic writer every save goes through.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A file as one bounded read found it.
struct HostFile {
    std::vector<unsigned char> bytes;  // the first `limit` bytes at most
    uint64_t size = 0;                 // the whole file; above `limit` when it is longer
    std::string problem;               // why it could not be read (one line); empty when read
};

// Reads up to `limit` bytes of a regular file. A folder, FIFO, device or socket is refused
// before it is opened, so nothing waits for a writer that never comes or reads for ever. False,
// with `problem` set ("no such file", "is a folder, not a file", ...), when nothing was read.
bool ReadHostFile(const std::string& path, size_t limit, HostFile* file);

// Opens a regular file for reading (binary, never waiting on a FIFO); nullptr and a one-line
// `problem` for anything else.
std::FILE* OpenHostFileForReading(const std::string& path, std::string* problem);

// Empty when `path` is a regular file or does not exist yet (a file may be written there);
// otherwise one line such as "is a folder, not a file". Links are followed.
std::string NotAFileProblem(const std::string& path);

// Writes `size` bytes to `path` atomically: a new temporary file beside the target
// (".NAME.XXXXXX"), synced, renamed over it, then the folder synced. A replaced file keeps its
// permissions; a link keeps pointing where it did and what it points at is replaced. Temporary
// files that a killed save of the same target left behind are removed first. Returns false and
// leaves any old file whole when it cannot; a folder, FIFO or device is never replaced.
//
// With AtomicSync::Later the file and its folder are not synced: a writer of many files (the
// tool unpacking an archive) writes each this way, then calls SyncHostFiles once. Until then a
// crash may leave a written file empty or missing, never a half-replaced one.
enum class AtomicSync { Now, Later };
bool WriteBytesAtomic(const std::string& path, const void* data, size_t size,
                      AtomicSync sync = AtomicSync::Now);
// Syncs the file system that holds `folder` to the disk (what AtomicSync::Later left); false
// when it cannot.
bool SyncHostFiles(const std::string& folder);

// Renames a damaged file of the player's to the first free NAME.damaged, NAME.damaged-2, ...
// (up to -99) beside it, so that a fresh one can be written and the old one looked at. The new
// name, or empty when the file could not be moved (it is left as it is).
std::string PutFileAside(const std::string& path);

// Plain files on the host: the one atomic writer every save goes through.
#pragma once

#include <cstddef>
#include <string>

// Writes `size` bytes to `path` atomically: a new temporary file beside the target
// (".NAME.XXXXXX"), synced, renamed over it, then the folder synced. A replaced file keeps its
// permissions; a link keeps pointing where it did and what it points at is replaced. Temporary
// files that a killed save of the same target left behind are removed first. Returns false and
// leaves any old file whole when it cannot; a folder, FIFO or device is never replaced.
bool WriteBytesAtomic(const std::string& path, const void* data, size_t size);

// Zip files made in memory with libzip, written out whole by the caller's atomic writer.
// SPDX-License-Identifier: MIT
#include "tools/common/zip_writer.h"

#include <zip.h>

// Builds the zip in a growable memory source opened with ZIP_TRUNCATE. Each file is added as a
// source over the caller's bytes, which are not copied, and zip_close writes the archive into that
// memory source; its bytes are then read back out. The caller's `files` are read only at
// zip_close, so they must stay unchanged until the call returns.
bool ZipFilesToBytes(const std::vector<PackFile>& files, std::string* zip, std::string* why) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        *why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    // When the archive cannot be opened, the source is still the caller's, so it is freed here.
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!za) {
        *why = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(buffer);
        return false;
    }
    zip_error_fini(&error);
    // The buffer outlives the archive: its bytes are the zip once the archive is closed.
    zip_source_keep(buffer);
    for (const PackFile& f : files) {
        zip_source_t* data = zip_source_buffer(za, f.bytes.data(), f.bytes.size(), 0);
        // A source that zip_file_add refused is still ours to free. zip_discard drops the
        // archive's hold on the buffer, and zip_source_free drops the one taken by
        // zip_source_keep.
        if (!data || zip_file_add(za, f.name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
            *why = f.name + ": " + zip_strerror(za);
            if (data) zip_source_free(data);
            zip_discard(za);
            zip_source_free(buffer);
            return false;
        }
    }
    // A failed zip_close leaves the archive open, so it is discarded as on the paths above.
    if (zip_close(za) != 0) {
        *why = zip_strerror(za);
        zip_discard(za);
        zip_source_free(buffer);
        return false;
    }
    bool ok = false;
    zip_stat_t st;
    // The buffer now holds the finished zip: its size comes from zip_source_stat, then one read
    // takes that many bytes; a zero-size result passes nullptr instead of indexing an empty
    // string.
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        zip->assign(size_t(st.size), '\0');
        ok = zip_source_read(buffer, zip->empty() ? nullptr : &(*zip)[0], st.size) ==
             zip_int64_t(st.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (!ok) *why = "the zip cannot be read back from memory";
    return ok;
}

/*
 * Reads and writes the data archive: a header text, a major and a minor version byte, then a
 * Huffman-coded blob that decodes to a stream of chunks, each a tag, a little-endian name length
 * and data size, the name and the data. parse checks the header, decodes the blob, and walk_chunks
 * records each chunk's name, offset and size. read_archive loads the file at most once per state
 * and copies every chunk into the entry table. write_archive stages the table's chunks in a
 * temporary file, reads them back, compresses them and swaps the result in for the old archive.
 * Every failure ends the run through FATAL_ERROR.
 */
#include "util/data/archive.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <sstream>

#include "platform/files.h"
#include "system/fatal.h"
#include "util/data/data.h"
#include "util/data/data_state.h"
#include "util/data/huffman.h"

namespace DataArchive {

// Compared over the whole array size, so the zero bytes after the text up to that size must match
// as well.
const char kHeaderText[kHeaderTextSize] = "Orvenhal Data File";
const char kChunkTag[kChunkTagSize] = "TLXDFC";

namespace {

// Little-endian: bytes 01 02 00 00 give 0x0201 = 513.
uint32_t get_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The inverse of get_u32, low byte first.
void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes shown as text up to their first zero byte (or all of them). They come
// from a damaged file: what is not printable ASCII (control characters,
// invalid UTF-8) is shown as \xHH, and a backslash as \\, so the message box
// and the log get plain text.
std::string text_of(const uint8_t* bytes, size_t size) {
    // Stops at the first zero byte, or at `size` when the bytes hold none.
    size_t length = 0;
    while (length < size && bytes[length] != 0) ++length;
    return DataFile::printable(bytes, length);
}

std::string corrupt(const std::string& path, const std::string& what) {
    return "Corrupt datafile " + path + ": " + what;
}

// A message that names no file, with the archive it is about.
std::string in_archive(const std::string& message, const std::string& path) {
    return DataFile::failure_message(message, "data file " + path, "");
}

// Walks the chunk stream, checking every field against what is left.
std::string walk_chunks(const std::string& path, Parsed* out) {
    // Offsets in each Chunk index this stream, so `out->stream` must outlive the chunks that point
    // into it.
    const std::vector<uint8_t>& stream = out->stream;
    size_t pos = 0;
    uint64_t total_size = 0;
    while (pos < stream.size()) {
        size_t remaining = stream.size() - pos;
        size_t index = out->chunks.size();
        // Checked before the memcmp so a short tail is never read past the end of the stream.
        if (remaining < kChunkTagSize)
            return corrupt(path, "chunk " + std::to_string(index) + " cut short");
        if (std::memcmp(&stream[pos], kChunkTag, kChunkTagSize) != 0) {
            std::ostringstream message;
            message << "Unrecognized chunk header: " << text_of(&stream[pos], kChunkTagSize) << ". \nRead "
                    << index << " chunks, " << static_cast<float>(total_size) / 1048576.0f
                    << " MB before this\n";
            return in_archive(message.str(), path);
        }
        if (remaining < kChunkHeaderSize)
            return corrupt(path, "chunk " + std::to_string(index) + " cut short");
        // The name length sits at byte 7 and the size at byte 11, right after the tag;
        // put_chunk_header writes the same layout.
        uint32_t name_length = get_u32(&stream[pos + 7]);
        uint32_t size = get_u32(&stream[pos + 11]);
        // Subtracting from `remaining` step by step, instead of adding to `pos`, keeps the bounds
        // checks free of overflow on huge lengths.
        remaining -= kChunkHeaderSize;
        if (name_length > remaining)
            return corrupt(path, "name of chunk " + std::to_string(index) + " runs past the end");
        remaining -= name_length;
        // The cap keeps every size within int32, which read_archive_bytes casts it to.
        if (size > remaining || size > 0x7FFFFFFFu)
            return corrupt(path, "data of chunk " + std::to_string(index) + " runs past the end");
        Chunk chunk;
        chunk.name.assign(reinterpret_cast<const char*>(&stream[pos + kChunkHeaderSize]), name_length);
        // Example: a chunk at 0 with a 3-byte name and 2 bytes of data has its data at
        // kChunkHeaderSize + 3, and the next chunk starts at kChunkHeaderSize + 5.
        chunk.offset = pos + kChunkHeaderSize + name_length;
        chunk.size = size;
        out->chunks.push_back(std::move(chunk));
        // Only used in the message for a bad tag, to say how far the walk got.
        total_size += size;
        pos += kChunkHeaderSize + name_length + size;
    }
    return "";
}

}  // namespace

void put_chunk_header(uint8_t out[kChunkHeaderSize], uint32_t name_length, uint32_t size) {
    std::memcpy(out, kChunkTag, kChunkTagSize);
    put_u32(out + 7, name_length);
    put_u32(out + 11, size);
}

// Resetting `out` first means a failed parse never leaves chunks from an earlier call.
std::string parse(const uint8_t* file, size_t length, const std::string& path, Parsed* out) {
    *out = Parsed{};
    if (length == 0) return in_archive("Negative or zero file length: 0", path);
    if (length < kHeaderTextSize) return in_archive("Failed to read header!", path);
    if (std::memcmp(file, kHeaderText, kHeaderTextSize) != 0)
        return in_archive("Unrecognized datafile header: " + text_of(file, kHeaderTextSize), path);
    if (length < kHeaderTextSize + 1) return in_archive("Failed to read major version!", path);
    if (length < kFileHeaderSize) return in_archive("Failed to read minor version!", path);
    // The major and minor version bytes follow the header text directly.
    int major = file[19], minor = file[20];
    if (major != kMajorVersion || minor != kMinorVersion)
        return in_archive("Expected datafile format 0.2, got " + std::to_string(major) + "." + std::to_string(minor),
                          path);
    size_t bloblen = length - kFileHeaderSize;
    // A file of the header alone has no blob to decode.
    if (bloblen == 0) return "Failed to read 0 bytes from " + path;

    HuffmanCodec codec;
    // A negative result is a blob the codec rejects; otherwise it is the decoded stream's length.
    int64_t stream_length = codec.set_blob(file + kFileHeaderSize, bloblen);
    if (stream_length < 0) return corrupt(path, codec.error());
    // Sized before decompressing because decompress writes into this buffer.
    out->stream.resize(static_cast<size_t>(stream_length));
    int32_t decoded = 0;
    if (!codec.decompress(out->stream.data(), &decoded)) return corrupt(path, codec.error());
    return walk_chunks(path, out);
}

}  // namespace DataArchive

namespace DataFile {

bool archive_read() { return state().archive_read; }

// Each chunk is copied out, since `parsed` and its stream are freed on return.
void read_archive_bytes(const std::string& path, const uint8_t* bytes, size_t length) {
    DataArchive::Parsed parsed;
    std::string error = DataArchive::parse(bytes, length, path, &parsed);
    if (!error.empty()) FATAL_ERROR(error);
    for (const DataArchive::Chunk& chunk : parsed.chunks) {
        auto entry = std::make_unique<DataFileEntry>();
        entry->name = chunk.name;
        entry->size = static_cast<int32_t>(chunk.size);
        // allocate_block adds a zero byte, so a zero-size chunk still gets a non-null block.
        entry->data = allocate_block(chunk.size);
        if (!entry->data) FATAL_ERROR("Failed to allocate memory for data chunk!");
        if (chunk.size > 0) std::memcpy(entry->data, &parsed.stream[chunk.offset], chunk.size);
        entries().push_back(std::move(entry));
    }
}

void read_archive(const std::string& path) {
    // In any mode but Read the archive is only marked as read; loads then go to the disk.
    if (state().archive_read) return;
    if (get_mode() != DataFileMode::Read) {
        state().archive_read = true;
        return;
    }
    // Set before opening so absence_reason can name the archive even after a failure here.
    state().archive_path = path;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // The error names only the file; say where it was looked for, since
        // a relative name is read from the folder the program was started in.
        const int error = errno;
        std::error_code ignored;
        const std::filesystem::path where = std::filesystem::absolute(path, ignored);
        const std::string folder = where.parent_path().string();
        const std::string why =
            std::string(" (") + std::strerror(error) + "); the program reads it from the folder it is started in";
        LOG_INFO("[DATA] Can't open " << where.filename().string() << " in " << folder << why << "\n");
        // The box, which is all that a user started from a desktop sees, says
        // where too.
        FATAL_ERROR("Failed to open data file " << path << " for reading.\nIt was looked for in " << folder << why
                                                << ".");
    }
    fseeko(file, 0, SEEK_END);
    int64_t length = ftello(file);
    std::rewind(file);
    if (length <= 0) {
        std::fclose(file);
        FATAL_ERROR(DataArchive::in_archive("Negative or zero file length: " + std::to_string(length), path));
    }
    // Refused because the vector's bytes are handed on as a 32-bit signed length.
    if (length > 0x7FFFFFFF) {
        std::fclose(file);
        FATAL_ERROR("File " << path << " is too large to load (" << length << " bytes)");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // A short read is trimmed, so parse sees only the bytes read and reports the damage it finds
    // in them.
    if (got != bytes.size()) bytes.resize(got);
    read_archive_bytes(path, bytes.data(), bytes.size());
    state().archive_read = true;
}

// Example: "data/game.dat" gives "data/.game.dat.packing-". Only '/' separates folders here.
std::string unfinished_archive_prefix(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "." + path.substr(name) + ".packing-";
}

namespace {

// The chunk stream of the table, written to the staging file.
void write_chunks(FILE* staging) {
    for (const std::unique_ptr<DataFileEntry>& entry : entries()) {
        LOG_INFO("..file: " << entry->name << ", " << entry->size << " bytes\n");
        uint8_t header[DataArchive::kChunkHeaderSize];
        DataArchive::put_chunk_header(header, static_cast<uint32_t>(entry->name.size()),
                                      static_cast<uint32_t>(entry->size));
        // The header goes out in three pieces, tag, name length and size, so each failure gets its
        // own message.
        if (std::fwrite(header, DataArchive::kChunkTagSize, 1, staging) != 1)
            FATAL_ERROR("Failed to write chunk header!");
        if (std::fwrite(header + 7, 4, 1, staging) != 1) FATAL_ERROR("Failed to write fname_length!");
        if (std::fwrite(header + 11, 4, 1, staging) != 1) FATAL_ERROR("Failed to write chunk size!");
        // Empty names and zero sizes are skipped, since fwrite of zero bytes returns 0 items and
        // would be reported as a failure.
        if (!entry->name.empty() && std::fwrite(entry->name.data(), entry->name.size(), 1, staging) != 1)
            FATAL_ERROR("Failed to write filename!");
        if (entry->size > 0 && std::fwrite(entry->data, static_cast<size_t>(entry->size), 1, staging) != 1)
            FATAL_ERROR("Failed to write chunk!");
    }
}

// The staged chunk stream, read back whole.
std::vector<uint8_t> read_back(FILE* staging, const std::string& path) {
    // Reading the staging file back gives the compressor one contiguous buffer.
    fseeko(staging, 0, SEEK_END);
    int64_t length = ftello(staging);
    std::rewind(staging);
    // A length of zero or less cannot reach log_statistics, so its percentage never divides by
    // zero.
    if (length <= 0) FATAL_ERROR("Negative or zero file length: " << length);
    // The blob must stay within a 32-bit signed length.
    if (length > 0x7FFFFFFF - static_cast<int64_t>(HuffmanCodec::max_blob_size(0)))
        FATAL_ERROR("Datafile " << path << " would be too large (" << length << " bytes of files)");
    std::vector<uint8_t> stream(static_cast<size_t>(length));
    if (std::fread(stream.data(), stream.size(), 1, staging) != 1)
        FATAL_ERROR("Failed to read " << length << " bytes from " << path);
    return stream;
}

// Writes header and blob to a new file beside `path` and renames it over
// `path`. On any failure the new file is removed and the old archive stays.
void replace_archive(const std::string& path, const uint8_t* blob, size_t bloblen) {
    std::string new_name;
    FILE* out = platform::create_unique_file(unfinished_archive_prefix(path), &new_name);
    // The name is registered as a temporary file so that an ending removes the half-written file.
    if (!new_name.empty()) add_temp_file(new_name);
    if (!out) FATAL_ERROR("Failed to open data file " << path << " for writing");
    // The `close` flag is false only after close_synced, which has already handed over the stream.
    auto give_up = [&](const char* message, bool close) {
        if (close) std::fclose(out);
        std::remove(new_name.c_str());
        FATAL_ERROR(message);
    };
    const uint8_t major = DataArchive::kMajorVersion, minor = DataArchive::kMinorVersion;
    if (std::fwrite(DataArchive::kHeaderText, DataArchive::kHeaderTextSize, 1, out) != 1)
        give_up("Failed to write header!", true);
    if (std::fwrite(&major, 1, 1, out) != 1) give_up("Failed to write major version!", true);
    if (std::fwrite(&minor, 1, 1, out) != 1) give_up("Failed to write minor version!", true);
    if (std::fwrite(blob, bloblen, 1, out) != 1) give_up("Failed to write file contents!", true);
    platform::give_ordinary_permissions(out);
    if (!platform::close_synced(out)) give_up("Failed to write file contents!", false);
    // The rename comes only after a synced close, so `path` holds either the old archive or the
    // complete new one.
    if (!platform::replace_file(new_name, path)) {
        std::remove(new_name.c_str());
        FATAL_ERROR("Failed to replace data file " << path << " with " << new_name);
    }
}

void log_statistics(const std::string& path, int64_t original, int64_t compressed) {
    LOG_INFO("Done writing datafile \"" << path << "\" of " << std::fixed << std::setprecision(2)
                                        << static_cast<float>(compressed) / 1048576.0f << " MB!\n");
    LOG_INFO(" ..original file size:  " << std::setw(9) << original << " bytes\n");
    LOG_INFO(" ..compressed file size:" << std::setw(9) << compressed << " bytes\n");
    LOG_INFO(" ..lost in compression: " << std::setw(9) << original - compressed << " bytes\n");
    // Example: 1000 original bytes compressed to 600 give (1000 - 600) * 100 / 1000 = 40.00 %.
    float rate = static_cast<float>(original - compressed) * 100.0f / static_cast<float>(original);
    // The log prints its text as it stands: one percent sign.
    LOG_INFO(" ..compression rate:    " << std::setw(9) << std::fixed << std::setprecision(2) << rate << " %\n");
}

}  // namespace

void write_archive(const std::string& path) {
    // In any mode but Write there is no table of loaded files to pack.
    if (get_mode() != DataFileMode::Write) return;
    LOG_INFO("Writing datafile " << path << "\n");

    std::string staging_name;
    // The staging file is registered like the new archive, so an ending removes it too.
    FILE* staging = platform::create_unique_file(platform::temp_folder() + "/tlx", &staging_name);
    if (!staging_name.empty()) add_temp_file(staging_name);
    if (!staging) FATAL_ERROR("Failed to create tmpfile()");
    write_chunks(staging);
    std::vector<uint8_t> stream = read_back(staging, path);
    std::fclose(staging);

    std::unique_ptr<uint8_t, decltype(&std::free)> blob(
        static_cast<uint8_t*>(std::malloc(HuffmanCodec::max_blob_size(stream.size()))), &std::free);
    if (!blob) FATAL_ERROR("Failed to allocate memory for data buffer loading " << path);
    int32_t bloblen = 0;
    HuffmanCodec().compress(blob.get(), &bloblen, stream.data(), static_cast<int32_t>(stream.size()));

    // Statistics are logged only after the new archive has replaced the old one.
    replace_archive(path, blob.get(), static_cast<size_t>(bloblen));
    log_statistics(path, static_cast<int64_t>(stream.size()), bloblen);
}

}  // namespace DataFile

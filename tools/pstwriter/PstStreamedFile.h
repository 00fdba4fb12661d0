// Internal to the PST writer: the file that NdbWriter::streamTo and finish(path) write, piece
// by piece at each piece's own offset. Blocks are placed mostly one after another, so pieces
// that follow one another are gathered into one write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/pstwriter/PstWriter.h"

namespace pstw {

class NdbWriter::StreamedFile {
public:
    // Creates path, or empties it. Throws std::runtime_error when it cannot.
    explicit StreamedFile(std::string path);
    ~StreamedFile();
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    const std::string& path() const { return path_; }
    // Places bytes at offset; a later piece may overwrite an earlier one. Throws
    // std::runtime_error on a failed write.
    void write(uint64_t offset, std::span<const uint8_t> bytes);
    // Writes what is gathered and sets the file's size; the file stays open for more pieces.
    void end(uint64_t size);

private:
    void flush();

    std::string path_;
    int fd_ = -1;
    uint64_t pendingAt_ = 0;
    std::vector<uint8_t> pending_;
};

} // namespace pstw

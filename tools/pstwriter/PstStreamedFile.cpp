// The PST writer's output file (see PstStreamedFile.h).
#include "tools/pstwriter/PstStreamedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace pstw {

namespace {

// Enough to make the writes few; small beside the file.
constexpr size_t kGatheredBytes = size_t(4) << 20;

} // namespace

NdbWriter::StreamedFile::StreamedFile(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error("pstw: cannot create " + path_);
    pending_.reserve(kGatheredBytes);
}

NdbWriter::StreamedFile::~StreamedFile() {
    // A writer dropped before its file was finished leaves a file no reader is meant to take.
    if (fd_ >= 0) ::close(fd_);
}

void NdbWriter::StreamedFile::write(uint64_t offset, std::span<const uint8_t> bytes) {
    const bool follows = offset == pendingAt_ + pending_.size();
    if (!follows || pending_.size() + bytes.size() > kGatheredBytes) {
        flush();
        pendingAt_ = offset;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void NdbWriter::StreamedFile::flush() {
    size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n =
            ::pwrite(fd_, pending_.data() + done, pending_.size() - done, off_t(pendingAt_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("pstw: cannot write " + path_);
        done += size_t(n);
    }
    pendingAt_ += pending_.size();
    pending_.clear();
}

void NdbWriter::StreamedFile::end(uint64_t size) {
    flush();
    // Free space at the end of the last interval is never written, yet lies within the file.
    if (::ftruncate(fd_, off_t(size)) != 0) throw std::runtime_error("pstw: cannot size " + path_);
}

} // namespace pstw

// The test writer's node database: block storage with BLOCKTRAILER and encoding, the node
// list, and the assembly of the whole file ([MS-PST] 2.2.2).
#include "tools/pstwriter/PstWriter.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <zlib.h>

#include "tools/pstwriter/PstHeader.h"
#include "tools/pstwriter/PstSpace.h"
#include "tools/pstwriter/PstStreamedFile.h"

namespace pstw {

using detail::put;

// The Space is built from the layout's format and receives every block's allocation as blocks are
// added; layOut works on a copy of it, so finishing can be repeated.
NdbWriter::NdbWriter(Options options)
    : options_(options), space_(std::make_unique<Space>(detail::format(options.layout))) {}
NdbWriter::~NdbWriter() = default;
NdbWriter::NdbWriter(NdbWriter&&) noexcept = default;
NdbWriter& NdbWriter::operator=(NdbWriter&&) noexcept = default;

// Gives the layout's maximum, not options_.maxBlockData, which may be set lower.
size_t NdbWriter::maxBlockData() const {
    return detail::format(options_.layout).maxBlockData;
}

namespace {

// The 4 KiB layout's BLOCKTRAILER: cb, wSig, dwCRC, bid, a word Outlook sets to 2, the
// inflated size, then 4 zero bytes.
constexpr size_t kTrailer4kMarker = 16, kTrailer4kInflated = 18;
constexpr uint16_t kTrailer4kMarkerValue = 0x0002;

// The block's bytes as one zlib stream when that is smaller, else nothing.
std::optional<std::vector<uint8_t>> deflated(std::span<const uint8_t> data) {
    // compressBound is zlib's worst-case output size, and compress2 lowers size to the bytes
    // actually produced; output no smaller than the input yields nullopt, so the block is stored
    // uncompressed.
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION) !=
            Z_OK ||
        size >= data.size())
        return std::nullopt;
    out.resize(size);
    return out;
}

} // namespace

// The CRC covers the stored bytes, after encoding and any compression, while wSig depends on both
// the block's file offset and its BID. Only the compressed layout adds the marker and the inflated
// size.
void NdbWriter::writeBlockTrailer(std::span<uint8_t> trailer, const BlockInfo& info,
                                  std::span<const uint8_t> stored) const {
    const detail::Format& f = detail::format(options_.layout);
    put(trailer, 0, info.cb, 2);
    put(trailer, 2, computeSig(info.offset, info.bid), 2);
    put(trailer, f.blockTrailerCrc, crc(stored), 4);
    put(trailer, f.blockTrailerBid, info.bid, f.idSize);
    if (!f.compressed) return;
    put(trailer, kTrailer4kMarker, kTrailer4kMarkerValue, 2);
    put(trailer, kTrailer4kInflated, info.cbInflated, 2);
}

// The BID comes from nextBidIndex_ shifted past two flag bits: index 5 gives 0x14 for a data block
// and 0x16 for an internal one. The size is content plus trailer rounded up to blockAlign. With
// 100 content bytes, a 16-byte trailer and 64-byte alignment, (100 + 16 + 63) / 64 * 64 = 128.
uint64_t NdbWriter::storeBlock(std::span<const uint8_t> data, bool internal) {
    const detail::Format& f = detail::format(options_.layout);
    if (data.size() > f.maxBlockData) throw std::length_error("pstw: block data too large");
    // bidIndex counts from bit 2; bit 1 marks an internal block ([MS-PST] 2.2.2.2).
    const uint64_t bid = (nextBidIndex_++ << 2) | (internal ? 2 : 0);
    // Blocks are encoded before they are deflated: libpff and libpst both read them so.
    // Internal blocks stay stored as they are, as in Outlook's files.
    std::vector<uint8_t> encoded(data.begin(), data.end());
    if (!internal) encodeBlock(encoded, options_.crypt, bid);
    std::optional<std::vector<uint8_t>> packed;
    if (f.compressed && !internal && !data.empty()) packed = deflated(encoded);
    const std::span<const uint8_t> content = packed ? *packed : encoded;
    const uint32_t size = uint32_t((content.size() + f.blockTrailerSize + f.blockAlign - 1) /
                                   f.blockAlign * f.blockAlign);
    // The block's final offset is fixed here, which lets a streamed block go to disk at once.
    const uint64_t offset = space_->allocate(size, f.blockAlign);
    std::vector<uint8_t> bytes(size, 0);
    std::copy(content.begin(), content.end(), bytes.begin());
    std::span<const uint8_t> body(bytes.data(), content.size());
    const BlockInfo info{bid, offset, uint16_t(content.size()), size, uint16_t(data.size())};
    writeBlockTrailer(std::span(bytes).last(f.blockTrailerSize), info, body);
    // Streamed bytes go to disk and are not kept. Otherwise they wait in stored_ until layOut
    // hands them to its sink.
    if (stream_)
        stream_->write(offset, bytes);
    else
        stored_.push_back({info, std::move(bytes)});
    // Every block is recorded whatever the mode; this list feeds the BBT leaves and block().
    blocks_.push_back(info);
    return bid;
}

uint64_t NdbWriter::addBlock(std::span<const uint8_t> data) {
    return storeBlock(data, false);
}

uint64_t NdbWriter::addInternalBlock(std::span<const uint8_t> raw) {
    return storeBlock(raw, true);
}

void NdbWriter::addNode(uint64_t nid, uint64_t bidData, uint64_t bidSub, uint32_t nidParent) {
    nodes_.push_back({nid, bidData, bidSub, nidParent});
}

// Linear scan that returns the first record with this BID.
std::optional<BlockInfo> NdbWriter::block(uint64_t bid) const {
    for (const BlockInfo& b : blocks_)
        if (b.bid == bid) return b;
    return std::nullopt;
}

// rgnid[] holds the next free nidIndex of each NID type; [MS-PST] 2.2.2.6 gives the floors.
std::array<uint32_t, 32> NdbWriter::nextNidIndexes() const {
    // Each node raises its type's slot to its own index plus one. NID 0xA002 is type 2 with index
    // 0x500, so slot 2 becomes max(0x400, 0x501) = 0x501.
    std::array<uint32_t, 32> next{};
    next.fill(0x400);
    next[0x03] = 0x4000;  // NID_TYPE_SEARCH_FOLDER
    next[0x04] = 0x10000; // NID_TYPE_NORMAL_MESSAGE
    next[0x08] = 0x8000;  // NID_TYPE_ASSOC_MESSAGE
    for (const NodeRecord& n : nodes_) {
        const uint32_t index = uint32_t(n.nid >> 5) + 1;
        next[n.nid & 0x1F] = std::max(next[n.nid & 0x1F], index);
    }
    return next;
}

uint64_t NdbWriter::layOut(const PieceSink& sink) {
    const detail::Format& f = detail::format(options_.layout);
    // Pages and maps are allocated in a copy, so a later call starts again from the state left by
    // the blocks. Page BIDs continue after the last block BID.
    Space space = *space_;
    pages_.clear();
    nextPageBid_ = nextBidIndex_ << 2;
    bbtRoot_ = writeTree(bbtLeaves(), false, space, sink);
    nbtRoot_ = writeTree(nbtLeaves(), true, space, sink);

    // stored_ is empty when streaming, since those blocks were written as they were added.
    for (const StoredBlock& b : stored_)
        sink(b.info.offset, b.bytes);

    detail::HeaderFields h;
    h.crypt = options_.crypt;
    // The maps are written after both trees so that they cover the pages just allocated. The
    // header comes last because it needs the map offsets, the file size and both roots.
    h.cbAMapFree = space.writeMaps(f, sink, amaps_, pmaps_, fmaps_, fpmaps_);
    h.ibFileEof = space.fileSize();
    h.ibAMapLast = amaps_.back();
    h.nbt = nbtRoot_;
    h.bbt = bbtRoot_;
    h.bidNextB = nextBidIndex_ << 2;
    h.bidNextP = nextPageBid_;
    h.rgnid = nextNidIndexes();
    // The header fills everything before the first AMap page; bytes it does not set stay zero.
    std::vector<uint8_t> head(f.firstAMap, 0);
    detail::writeHeader(head, f, h);
    sink(0, head);
    return h.ibFileEof;
}

void NdbWriter::streamTo(const std::string& path) {
    // Throws if a block has already been added or if a stream is already set.
    if (stream_ || !blocks_.empty())
        throw std::logic_error("pstw: streamTo comes before the first block, and once");
    stream_ = std::make_unique<StreamedFile>(path);
}

std::vector<uint8_t> NdbWriter::finish() {
    if (stream_)
        throw std::logic_error("pstw: the blocks went to " + stream_->path() + " and are not kept");
    std::vector<uint8_t> file;
    // The buffer grows to cover each piece, and gaps are zero-filled. The final resize then sets
    // the exact file size, including free space no piece reached.
    const uint64_t size = layOut([&](uint64_t at, std::span<const uint8_t> bytes) {
        if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), file.begin() + at);
    });
    file.resize(size, 0);
    return file;
}

void NdbWriter::finish(const std::string& path) {
    if (stream_ && stream_->path() != path)
        throw std::logic_error("pstw: the blocks went to " + stream_->path() + ", not " + path);
    std::unique_ptr<StreamedFile> fresh;
    // This reuses the file opened by streamTo, or else opens a new one that closes when fresh
    // leaves scope. end flushes gathered pieces and sets the length layOut returned.
    StreamedFile& out = stream_ ? *stream_ : *(fresh = std::make_unique<StreamedFile>(path));
    out.end(layOut([&](uint64_t at, std::span<const uint8_t> bytes) { out.write(at, bytes); }));
}

bool NdbWriter::isMapPage(uint64_t offset) const {
    // binary_search needs each offset list to be in ascending order.
    for (const auto* maps : {&amaps_, &pmaps_, &fmaps_, &fpmaps_})
        if (std::binary_search(maps->begin(), maps->end(), offset)) return true;
    return false;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Failure is checked only once, after the single write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("pstw: cannot write " + path);
}

} // namespace pstw

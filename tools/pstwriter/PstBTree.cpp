// The BBT and NBT of the PST writer: BTPAGEs built bottom-up, with as many
// intermediate levels as the entry count needs ([MS-PST] 2.2.2.7.7).
#include <algorithm>

#include "tools/pstwriter/PstSpace.h"

namespace pstw {

using detail::put;

namespace {

// Written as the cRef field of every block entry that bbtLeaves makes.
constexpr uint16_t kCRef = 2;

} // namespace

// Makes one BBT leaf entry per recorded block, keyed by its BID. The layout is BID and offset,
// each idSize bytes wide, then a 2-byte cb, then cRef. For example, with an idSize of 8, cb sits
// at byte 16 and cRef at byte 18, or at byte 20 when the layout is compressed.
std::vector<NdbWriter::LeafEntry> NdbWriter::bbtLeaves() const {
    const detail::Format& f = detail::format(options_.layout);
    std::vector<LeafEntry> leaves;
    leaves.reserve(blocks_.size());
    for (const BlockInfo& b : blocks_) {
        LeafEntry e{b.bid};
        put(e.bytes, 0, b.bid, f.idSize);
        put(e.bytes, f.idSize, b.offset, f.idSize);
        put(e.bytes, 2 * f.idSize, b.cb, 2);
        // The 4 KiB layout puts the inflated size between cb and cRef.
        size_t at = 2 * f.idSize + 2;
        if (f.compressed) {
            put(e.bytes, at, b.cbInflated, 2);
            at += 2;
        }
        put(e.bytes, at, kCRef, 2);
        leaves.push_back(e);
    }
    return leaves;
}

// Makes one NBT leaf entry per recorded node, keyed by its NID. The layout is the NID, bidData and
// bidSub, each idSize wide, then the 4-byte parent NID at 3 * idSize.
std::vector<NdbWriter::LeafEntry> NdbWriter::nbtLeaves() const {
    const detail::Format& f = detail::format(options_.layout);
    std::vector<LeafEntry> leaves;
    leaves.reserve(nodes_.size());
    for (const NodeRecord& n : nodes_) {
        LeafEntry e{n.nid};
        put(e.bytes, 0, n.nid, f.idSize);
        put(e.bytes, f.idSize, n.bidData, f.idSize);
        put(e.bytes, 2 * f.idSize, n.bidSub, f.idSize);
        put(e.bytes, 3 * f.idSize, n.nidParent, 4);
        leaves.push_back(e);
    }
    return leaves;
}

// Writes the leaf level and then one parent level per pass, until a pass produces a single page,
// and returns that root's BID and offset.
Bref NdbWriter::writeTree(std::vector<LeafEntry> level, bool nbt, Space& space,
                          const PieceSink& sink) {
    const detail::Format& f = detail::format(options_.layout);
    // Pages must hold ascending keys. The stable sort keeps duplicate keys in their insertion
    // order.
    std::stable_sort(level.begin(), level.end(),
                     [](const LeafEntry& a, const LeafEntry& b) { return a.key < b.key; });
    const int requested = options_.maxEntriesPerPage;
    for (int depth = 0;; ++depth) {
        const size_t entrySize =
            depth == 0 ? (nbt ? f.nbtEntrySize : f.bbtEntrySize) : f.btEntrySize;
        const int capacity = int(f.btEntryArea / entrySize);
        // Two entries per intermediate page at least, or the levels would never converge.
        const int floor = depth == 0 ? 1 : 2;
        // A requested count is clamped to [floor, capacity], and a count of 0 or less fills each
        // page. For example, with a requested count of 1 and five leaves, the passes write 5 leaf
        // pages, then 3, then 2, then a 1-page root.
        const size_t per =
            size_t(requested > 0 ? std::clamp(requested, floor, capacity) : capacity);
        std::vector<LeafEntry> parents;
        Bref last;
        // The i == 0 clause makes an empty level still write one empty page, so an empty tree has
        // a root.
        for (size_t i = 0; i < level.size() || i == 0; i += per) {
            const size_t count = std::min(per, level.size() - i);
            last = writePage(std::span(level).subspan(i, count), nbt, depth, space, sink);
            // A parent entry carries the first key of its child page, or 0 for an empty page,
            // followed by that page's BID and offset.
            LeafEntry up{count ? level[i].key : 0};
            put(up.bytes, 0, up.key, f.idSize);
            put(up.bytes, f.idSize, last.bid, f.idSize);
            put(up.bytes, 2 * f.idSize, last.ib, f.idSize);
            parents.push_back(up);
        }
        // Only one page was written at this depth, so that page is the root. No parent level is
        // built above it.
        if (parents.size() == 1) return last;
        level = std::move(parents);
    }
}

// Allocates a page-aligned page, copies the entries into it, writes the counts, then seals the
// page before handing it to sink and recording it in pages_.
Bref NdbWriter::writePage(std::span<const LeafEntry> entries, bool nbt, int level, Space& space,
                          const PieceSink& sink) {
    const detail::Format& f = detail::format(options_.layout);
    const size_t entrySize = level == 0 ? (nbt ? f.nbtEntrySize : f.bbtEntrySize) : f.btEntrySize;
    const uint64_t offset = space.allocate(f.pageSize, f.pageSize);
    std::vector<uint8_t> page(f.pageSize, 0);
    const uint64_t bid = nextPageBid_++;
    for (size_t i = 0; i < entries.size(); ++i)
        std::copy_n(entries[i].bytes.begin(), entrySize, page.begin() + i * entrySize);
    // cEnt and cEntMax are one byte each, or two in the 4 KiB layout; cbEnt and cLevel follow.
    const size_t w = f.countWidth;
    put(page, f.btMeta, entries.size(), w);
    // cEntMax is the page's full capacity, even when writeTree put fewer entries per page.
    put(page, f.btMeta + w, f.btEntryArea / entrySize, w);
    page[f.btMeta + 2 * w] = uint8_t(entrySize);
    page[f.btMeta + 2 * w + 1] = uint8_t(level);
    detail::sealPage(page, f, nbt ? detail::kPtypeNbt : detail::kPtypeBbt, bid, offset);
    sink(offset, page);
    pages_.push_back(
        {offset, bid, level, nbt, int(entries.size()), entries.empty() ? 0 : entries[0].key});
    return {bid, offset};
}

} // namespace pstw

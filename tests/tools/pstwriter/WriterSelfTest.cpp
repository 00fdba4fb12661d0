// Checks of the PST writer (tools/pstwriter) against [MS-PST] itself: the bytes it lays out are
// parsed here again with positions and a CRC written independently of the writer, and
// pffinfo (libpff) serves as an outside reader of the header and allocation maps; a mailbox
// beyond the first FMap page is read back by pffinfo, pypff and pffexport.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tools/pstwriter/PstMailbox.h"
#include "tools/pstwriter/PstWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
using pstw::Layout;

// Reads `width` bytes at `off` as a little-endian number, lowest byte first; an offset that runs
// past the end throws std::out_of_range, so a wrong position fails the test instead of reading out
// of bounds. For example, bytes 21 42 44 4E at offset 0 with width 4 give 0x4E444221.
uint64_t le(const Bytes& b, size_t off, size_t width) {
    if (off + width > b.size()) throw std::out_of_range("read past the end of the file");
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v |= uint64_t(b[off + i]) << (8 * i);
    return v;
}

// Bit-at-a-time form of the [MS-PST] CRC, so the writer's table is checked, not copied.
uint32_t bitCrc(const Bytes& b, size_t off, size_t count) {
    // The register starts at zero and gets no final inversion, so an empty range gives 0. Each
    // byte is XORed into the low bits and then shifted out one bit at a time, least significant
    // bit first.
    uint32_t c = 0;
    for (size_t i = off; i < off + count; ++i) {
        c ^= b.at(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return c;
}

// Folds the XOR of offset and BID onto 16 bits: bits 0-15 are XORed with bits 16-31, and higher
// bits drop out in the cast. When ib equals bid, as for map pages whose BID is their offset, x is
// 0 and so is the signature.
uint16_t sig(uint64_t ib, uint64_t bid) {
    const uint64_t x = ib ^ bid;
    return uint16_t((x >> 16) ^ x);
}

// [MS-PST] positions of each layout, restated here on purpose.
struct Positions {
    // `id` is the width of BIDs and offsets (8 or 4). The page fields are offsets inside a
    // 512-byte page. `blockTrailer` is the trailer's size, and `blockCrc` and `blockBid` are
    // offsets inside that trailer. The `*Entry` fields are entry sizes and the `*Cap` fields are
    // entries per page. The last five are absolute header offsets.
    size_t id, trailer, pageCrc, pageBid, meta, blockTrailer, blockCrc, blockBid, mapBits;
    size_t bbtEntry, nbtEntry, btEntry, bbtCap, nbtCap, btCap;
    size_t root, bidNextB, bidNextP, crypt, sentinel;
};
// Unicode values, given in the field order of Positions.
const Positions kU{8,  496, 500, 504, 488, 16,  4,   8,  0,   24,
                   32, 24,  20,  15,  20,  180, 516, 32, 513, 512};
// ANSI values, in the same order, with 4-byte ids.
const Positions kA{4,  500, 508, 504, 496, 12,  8,  4,  4,   12,
                   16, 12,  41,  31,  41,  164, 24, 28, 461, 460};
// Any layout other than Unicode gets the ANSI positions.
const Positions& pos(Layout l) {
    return l == Layout::Unicode ? kU : kA;
}

struct Leaf {
    uint64_t key;
    size_t offset; // of the entry in the file
};

// Walks a B-tree from its root, checking every page, and returns the leaf entries in order.
struct TreeWalk {
    // Held by reference, so the file bytes must outlive the walk.
    const Bytes& file;
    const Positions& p;
    uint8_t ptype;
    // Stays -1 until the first (root) page is visited; it records that page's level.
    int rootLevel = -1;
    // Counts every page visited, intermediate ones included, across the whole walk.
    int pages = 0;
    // Collected across all pages in visit order, so the order check below applies to the whole
    // tree, not just one page.
    std::vector<Leaf> leaves;

    TreeWalk(const Bytes& f, const Positions& positions, uint8_t type)
        : file(f), p(positions), ptype(type) {}

    // Recursive. An expectLevel of -1 accepts any level (used for the root), and an expectFirst of
    // ~0 skips the first-key check. A child is called with level - 1 and with the key of the
    // parent entry that points to it, so each child page must start with that key.
    void page(uint64_t bid, uint64_t ib, int expectLevel, uint64_t expectFirst) {
        SCOPED_TRACE(testing::Message() << "page at 0x" << std::hex << ib);
        // ASSERT in a void function returns only from this call, so a misaligned page ends this
        // branch while the rest of the walk goes on.
        ASSERT_EQ(ib % 512, 0u);
        ++pages;
        EXPECT_EQ(file.at(ib + p.trailer), ptype);
        EXPECT_EQ(file.at(ib + p.trailer + 1), ptype);
        EXPECT_EQ(le(file, ib + p.trailer + 2, 2), sig(ib, bid));
        EXPECT_EQ(le(file, ib + p.pageBid, p.id), bid);
        // The page CRC covers every byte before the trailer.
        EXPECT_EQ(le(file, ib + p.pageCrc, 4), bitCrc(file, ib, p.trailer));
        // The metadata bytes are, in order: entry count, maximum entries, entry size, level.
        const int cEnt = file[ib + p.meta], level = file[ib + p.meta + 3];
        if (rootLevel < 0) rootLevel = level;
        if (expectLevel >= 0) {
            EXPECT_EQ(level, expectLevel);
        }
        // Intermediate pages use one entry size for both trees; leaf pages pick the BBT size for
        // ptype 0x80 and the NBT size otherwise. A Unicode NBT leaf, for example, has 32-byte
        // entries and holds at most 15.
        const size_t entry = level ? p.btEntry : (ptype == 0x80 ? p.bbtEntry : p.nbtEntry);
        const size_t cap = level ? p.btCap : (ptype == 0x80 ? p.bbtCap : p.nbtCap);
        EXPECT_EQ(file[ib + p.meta + 1], cap);
        EXPECT_EQ(file[ib + p.meta + 2], entry);
        // Stops before the loop reads more entries than the page can hold.
        ASSERT_LE(size_t(cEnt), cap);
        if (cEnt > 0 && expectFirst != ~0ull) {
            EXPECT_EQ(le(file, ib, p.id), expectFirst);
        }
        // Entries are packed from the start of the page.
        for (int i = 0; i < cEnt; ++i) {
            const size_t at = ib + i * entry;
            const uint64_t key = le(file, at, p.id);
            if (level == 0) {
                if (!leaves.empty()) {
                    // Keys must rise strictly across the whole tree, so a duplicate key or an
                    // out-of-order page fails here.
                    EXPECT_LT(leaves.back().key, key);
                }
                leaves.push_back({key, at});
            } else {
                // An intermediate entry holds the key at 0, the child BID at `id` and the child
                // offset at 2 * `id`.
                page(le(file, at + p.id, p.id), le(file, at + 2 * p.id, p.id), level - 1, key);
            }
        }
    }
};

struct Param {
    Layout layout;
    uint8_t crypt;
};

// Gives names such as "UnicodeCrypt1"; it is also reused below to build temporary file names.
std::string name(const testing::TestParamInfo<Param>& i) {
    return std::string(i.param.layout == Layout::Unicode ? "Unicode" : "Ansi") + "Crypt" +
           std::to_string(i.param.crypt);
}

// Deterministic: the same length and seed always give the same bytes, so tests can regenerate
// expected data instead of storing it.
Bytes pattern(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b)
        x = uint8_t(gen());
    return b;
}

// A small but complete node database: plain blocks, a data tree, a subnode tree, nodes.
struct Sample {
    pstw::NdbWriter w;
    std::map<uint64_t, Bytes> external; // BID -> plain data
    Bytes file;

    // Node i holds 50 + 37 * i bytes. Its NID falls as i rises (with 40 nodes, from 0x622 down to
    // 0x142), so nodes are added in descending order and the writer has to sort them. With node
    // 0x21 and the message node, the default gives 42 NBT leaves. The 20000-byte data tree is
    // larger than one block, so it becomes an XBLOCK.
    explicit Sample(pstw::Options o, int nodes = 40) : w(o) {
        for (int i = 0; i < nodes; ++i) {
            Bytes d = pattern(50 + 37 * i, i);
            const uint64_t bid = w.addBlock(d);
            external[bid] = d;
            w.addNode(0x122 + 32 * uint64_t(nodes - i), bid, 0, 0x122);
        }
        const uint64_t tree = w.addDataTree(pattern(20000, 99));
        w.addNode(0x21, tree, w.addSubnodeTree({{0x3F, tree, 0}, {0x1F, tree, 0}}), 0);
        w.addNode((0x10005 << 5) | 0x04, tree, 0, 0x122); // a message NID
        file = w.finish();
    }
};

class WriterFile : public testing::TestWithParam<Param> {
protected:
    // Only layout and crypt come from the parameter; every other option keeps its default.
    pstw::Options options() const {
        pstw::Options o;
        o.layout = GetParam().layout;
        o.crypt = GetParam().crypt;
        return o;
    }
};

// Every combination of both layouts with crypt methods 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(AllLayouts, WriterFile,
                         testing::Values(Param{Layout::Unicode, 0}, Param{Layout::Unicode, 1},
                                         Param{Layout::Unicode, 2}, Param{Layout::Ansi, 0},
                                         Param{Layout::Ansi, 1}, Param{Layout::Ansi, 2}),
                         name);

TEST(WriterCrc, MatchesPublishedValueAndBitwiseForm) {
    const Bytes abc{'a', 'b', 'c'};
    EXPECT_EQ(pstw::crc(abc), 0xCA6598D0u);
    // The empty input gives 0 because there is no initial or final inversion.
    EXPECT_EQ(pstw::crc({}), 0u);
    // A length that is not a multiple of 4 or 8 makes the writer's CRC handle a tail of leftover
    // bytes.
    const Bytes data = pattern(4099, 7);
    EXPECT_EQ(pstw::crc(data), bitCrc(data, 0, data.size()));
}

TEST(WriterCrypt, PermuteUsesMpbbRAndRoundTrips) {
    // Byte i holds the value i, so enc[i] shows directly what value i is substituted with.
    Bytes all(256);
    std::iota(all.begin(), all.end(), 0);
    Bytes enc = all;
    pstw::encodeBlock(enc, 1, 4);
    EXPECT_EQ(enc[0], 65); // mpbbR[0]
    EXPECT_EQ(enc[1], 54); // mpbbR[1]
    EXPECT_NE(enc, all);
    pstw::decodeBlock(enc, 1, 4);
    EXPECT_EQ(enc, all);
}

TEST(WriterCrypt, CyclicKeyAdvancesPerByteAndRoundTrips) {
    // BID 0x00012345 gives w = 0x2344 for the first byte and 0x2345 for the second, which
    // is the w of the first byte under BID 0x00012344.
    Bytes two{0x5A, 0x5A}, one{0x5A};
    pstw::encodeBlock(two, 2, 0x00012345);
    pstw::encodeBlock(one, 2, 0x00012344);
    EXPECT_EQ(two[1], one[0]);
    // The BIDs include one near the top of 32 bits and one above it, so the key derivation is
    // exercised with high bits set.
    for (uint64_t bid : {4ull, 0x00012345ull, 0xFFFFFFFCull, 0x123456789ABCull}) {
        const Bytes plain = pattern(1000, uint32_t(bid));
        Bytes b = plain;
        pstw::encodeBlock(b, 2, bid);
        EXPECT_NE(b, plain);
        pstw::decodeBlock(b, 2, bid);
        EXPECT_EQ(b, plain) << bid;
    }
}

TEST_P(WriterFile, HeaderFieldsAndBothCrcs) {
    Sample s(options());
    const Bytes& f = s.file;
    const Positions& p = pos(GetParam().layout);
    const bool u = GetParam().layout == Layout::Unicode;
    EXPECT_EQ(le(f, 0, 4), 0x4E444221u); // "!BDN"
    EXPECT_EQ(f[8], 'S');
    EXPECT_EQ(f[9], 'M');
    // wVer must be 23 for Unicode and 14 for ANSI.
    EXPECT_EQ(le(f, 10, 2), u ? 23u : 14u);
    EXPECT_EQ(le(f, 12, 2), 19u);
    EXPECT_EQ(f[14], 1);
    EXPECT_EQ(f[15], 1);
    EXPECT_EQ(f[p.sentinel], 0x80);
    EXPECT_EQ(f[p.crypt], GetParam().crypt);
    // The first header CRC covers 471 bytes from offset 8; Unicode adds a second CRC at 524 over
    // 516 bytes.
    EXPECT_EQ(le(f, 4, 4), bitCrc(f, 8, 471));
    if (u) {
        EXPECT_EQ(le(f, 524, 4), bitCrc(f, 8, 516));
    }

    // Root fields are `w` bytes wide and start 4 bytes into the root structure; the field at r +
    // 2w is cbAMapFree, which is checked in the allocation-map test.
    const size_t r = p.root + 4, w = p.id;
    EXPECT_EQ(le(f, r, w), f.size());                     // ibFileEof
    EXPECT_EQ(le(f, r + w, w), s.w.amapOffsets().back()); // ibAMapLast
    EXPECT_EQ(le(f, r + 3 * w, w), 0u);                   // cbPMapFree
    EXPECT_EQ(le(f, r + 4 * w, w), s.w.nbtRoot().bid);
    EXPECT_EQ(le(f, r + 5 * w, w), s.w.nbtRoot().ib);
    EXPECT_EQ(le(f, r + 6 * w, w), s.w.bbtRoot().bid);
    EXPECT_EQ(le(f, r + 7 * w, w), s.w.bbtRoot().ib);
    EXPECT_EQ(f[r + 8 * w], 2); // fAMapValid

    uint64_t maxBlock = 0, maxPage = 0;
    for (const auto& b : s.w.blocks())
        maxBlock = std::max(maxBlock, b.bid);
    for (const auto& pg : s.w.pages())
        maxPage = std::max(maxPage, pg.bid);
    // The next BIDs written in the header must lie above every BID already handed out, so a reader
    // allocating new BIDs cannot collide.
    EXPECT_GT(le(f, p.bidNextB, w), maxBlock);
    EXPECT_GT(le(f, p.bidNextP, w), maxPage);
    // rgnid starts at 44 in Unicode and 36 in ANSI, and each entry is 4 bytes wide.
    const size_t rgnid = u ? 44 : 36;
    EXPECT_EQ(le(f, rgnid + 2 * 4, 4), 0x400u);   // NID_TYPE_NORMAL_FOLDER floor
    EXPECT_EQ(le(f, rgnid + 3 * 4, 4), 0x4000u);  // NID_TYPE_SEARCH_FOLDER floor
    EXPECT_EQ(le(f, rgnid + 4 * 4, 4), 0x10006u); // past the highest message NID
}

TEST_P(WriterFile, AllocationMapsMarkEveryBlockAndPage) {
    Sample s(options());
    const Bytes& f = s.file;
    const Positions& p = pos(GetParam().layout);
    // The sample fits in one interval: one AMap at 0x4400 and one PMap right after it.
    ASSERT_EQ(s.w.amapOffsets(), std::vector<uint64_t>{0x4400});
    ASSERT_EQ(s.w.pmapOffsets(), std::vector<uint64_t>{0x4600});
    // An interval is 496 bitmap bytes * 8 bits * 64 bytes = 253952 bytes, and the file is padded
    // out to its end.
    EXPECT_EQ(f.size(), 0x4400u + 253952u);
    for (auto [at, ptype] : {std::pair<uint64_t, uint8_t>{0x4400, 0x84}, {0x4600, 0x83}}) {
        EXPECT_EQ(f[at + p.trailer], ptype);
        EXPECT_EQ(f[at + p.trailer + 1], ptype);
        EXPECT_EQ(le(f, at + p.trailer + 2, 2), 0u); // wSig of map pages
        EXPECT_EQ(le(f, at + p.pageBid, p.id), at);  // their BID is their offset
        EXPECT_EQ(le(f, at + p.pageCrc, 4), bitCrc(f, at, p.trailer));
    }
    // One bit per 64-byte slot from 0x4400, most significant bit first. For example, offset 0x4480
    // is slot 2, which is mask 0x20 of bitmap byte 0.
    auto bit = [&](uint64_t off) {
        const uint64_t slot = (off - 0x4400) / 64;
        return (f[0x4400 + p.mapBits + slot / 8] >> (7 - slot % 8)) & 1;
    };
    // How many times each of the interval's 3968 slots is claimed; a second claim on any slot
    // means an overlap.
    std::vector<int> owner(496 * 8, 0);
    auto claim = [&](uint64_t off, uint64_t size) {
        for (uint64_t o = off; o < off + size; o += 64) {
            EXPECT_EQ(bit(o), 1) << std::hex << o;
            EXPECT_EQ(owner[(o - 0x4400) / 64]++, 0) << "overlap at " << std::hex << o;
        }
    };
    // The AMap and PMap pages occupy the first 1024 bytes of the interval.
    claim(0x4400, 1024);
    for (const auto& b : s.w.blocks())
        claim(b.offset, b.size);
    for (const auto& pg : s.w.pages())
        claim(pg.offset, 512);
    uint64_t freeSlots = 0;
    // Every unclaimed slot must be clear, and the unclaimed slots times 64 must equal the free
    // count in the header.
    for (size_t i = 0; i < owner.size(); ++i) {
        if (!owner[i]) {
            EXPECT_EQ(bit(0x4400 + i * 64), 0);
        }
        freeSlots += owner[i] == 0;
    }
    EXPECT_EQ(le(f, p.root + 4 + 2 * p.id, p.id), freeSlots * 64); // cbAMapFree
    EXPECT_EQ(f[0x4600 + p.mapBits], 0xFF); // PMap left all ones, as Outlook does
}

TEST_P(WriterFile, BlocksCarryTrailersAndTheirEncoding) {
    Sample s(options());
    const Bytes& f = s.file;
    const Positions& p = pos(GetParam().layout);
    uint64_t prev = 0;
    for (const auto& b : s.w.blocks()) {
        SCOPED_TRACE(testing::Message() << "block 0x" << std::hex << b.bid);
        // blocks() is in strictly increasing BID order.
        EXPECT_GT(b.bid, prev);
        prev = b.bid;
        EXPECT_EQ(b.offset % 64, 0u);
        // The allocation is data plus trailer, rounded up to 64. For example, 50 Unicode bytes +
        // 16 = 66, which rounds up to 128.
        EXPECT_EQ(b.size, (b.cb + p.blockTrailer + 63) / 64 * 64);
        // The trailer sits at the end of the allocation, not right after the data.
        const size_t t = b.offset + b.size - p.blockTrailer;
        EXPECT_EQ(le(f, t, 2), b.cb);
        EXPECT_EQ(le(f, t + 2, 2), sig(b.offset, b.bid));
        // The block CRC covers only the cb stored bytes, after encoding.
        EXPECT_EQ(le(f, t + p.blockCrc, 4), bitCrc(f, b.offset, b.cb));
        EXPECT_EQ(le(f, t + p.blockBid, p.id), b.bid);
        EXPECT_EQ(b.bid & 1, 0u);
        auto plain = s.external.find(b.bid);
        // Only blocks added with addBlock are in `external`; data-tree and subnode blocks are
        // skipped for the content check.
        if (plain == s.external.end()) continue;
        // Data blocks have BID bit 1 clear, while internal blocks (XBLOCKs and the like) have it
        // set, as the data-tree tests show.
        EXPECT_EQ(b.bid & 2, 0u);
        Bytes stored(f.begin() + b.offset, f.begin() + b.offset + b.cb);
        // The stored bytes equal the plain ones exactly when crypt is 0; decoding must restore
        // them either way.
        EXPECT_EQ(stored == plain->second, GetParam().crypt == 0);
        pstw::decodeBlock(stored, GetParam().crypt, b.bid);
        EXPECT_EQ(stored, plain->second);
    }
}

TEST_P(WriterFile, TreesHoldEveryBlockAndNodeSorted) {
    Sample s(options());
    const Positions& p = pos(GetParam().layout);
    TreeWalk bbt{s.file, p, 0x80};
    bbt.page(s.w.bbtRoot().bid, s.w.bbtRoot().ib, -1, ~0ull);
    // Every block must appear once in the BBT and in the same order as blocks().
    ASSERT_EQ(bbt.leaves.size(), s.w.blocks().size());
    for (size_t i = 0; i < bbt.leaves.size(); ++i) {
        const auto& b = s.w.blocks()[i]; // added in increasing BID order
        const size_t at = bbt.leaves[i].offset;
        EXPECT_EQ(bbt.leaves[i].key, b.bid);
        EXPECT_EQ(le(s.file, at + p.id, p.id), b.offset);
        EXPECT_EQ(le(s.file, at + 2 * p.id, 2), b.cb);
        // Every block is expected to have a reference count of 2.
        EXPECT_EQ(le(s.file, at + 2 * p.id + 2, 2), 2u); // cRef
    }
    TreeWalk nbt{s.file, p, 0x81};
    nbt.page(s.w.nbtRoot().bid, s.w.nbtRoot().ib, -1, ~0ull);
    // 40 sample nodes plus 0x21 and the message node. 0x21 sorts first, and the next leaf is
    // 0x142, whose parent is 0x122.
    ASSERT_EQ(nbt.leaves.size(), 42u);
    EXPECT_EQ(nbt.leaves.front().key, 0x21u);
    EXPECT_EQ(le(s.file, nbt.leaves[1].offset + 3 * p.id, 4), 0x122u); // nidParent
    // The writer's page list must hold exactly the pages of these two trees, with no others.
    EXPECT_EQ(bbt.pages + nbt.pages, int(s.w.pages().size()));
}

struct LevelCase {
    Layout layout;
    // With perPage 0 the cases follow the layout's capacities. Unicode holds 15 NBT leaf entries
    // and 20 intermediate entries per page, so roots are level 0 up to 15 nodes, level 1 up to 15
    // * 20 = 300, and level 2 beyond. With 3 per page, 9 nodes make 3 leaves under one root, while
    // 10 make 4 leaves and need a second level.
    int perPage, nodes, rootLevel;
};

class WriterTreeLevels : public testing::TestWithParam<LevelCase> {};

INSTANTIATE_TEST_SUITE_P(
    Depths, WriterTreeLevels,
    testing::Values(LevelCase{Layout::Unicode, 0, 0, 0}, LevelCase{Layout::Unicode, 0, 15, 0},
                    LevelCase{Layout::Unicode, 0, 16, 1}, LevelCase{Layout::Unicode, 0, 300, 1},
                    LevelCase{Layout::Unicode, 0, 301, 2}, LevelCase{Layout::Ansi, 0, 31, 0},
                    LevelCase{Layout::Ansi, 0, 32, 1}, LevelCase{Layout::Unicode, 3, 9, 1},
                    LevelCase{Layout::Unicode, 3, 10, 2}, LevelCase{Layout::Ansi, 3, 28, 3},
                    LevelCase{Layout::Ansi, 1, 4, 2}));

TEST_P(WriterTreeLevels, IntermediateLevelsAppearWhenAPageOverflows) {
    const LevelCase c = GetParam();
    // Crypt 1, with perPage as the per-page entry limit; nodes go in with descending NIDs.
    pstw::NdbWriter w({c.layout, 1, c.perPage});
    for (int i = c.nodes; i > 0; --i)
        w.addNode(0x21 + 32 * uint64_t(i), w.addBlock(pattern(10, i)), 0, 0);
    const Bytes f = w.finish();
    TreeWalk nbt{f, pos(c.layout), 0x81};
    nbt.page(w.nbtRoot().bid, w.nbtRoot().ib, -1, ~0ull);
    EXPECT_EQ(nbt.rootLevel, c.rootLevel);
    EXPECT_EQ(nbt.leaves.size(), size_t(c.nodes));
    // The root is laid out last: the highest page BID at the highest offset of its tree.
    for (const auto& pg : w.pages())
        if (pg.nbt) {
            EXPECT_LE(pg.bid, w.nbtRoot().bid);
        }
}

TEST(WriterDataTree, XBlockOverThreeDataBlocks) {
    for (Layout l : {Layout::Unicode, Layout::Ansi}) {
        pstw::NdbWriter w({l, 2});
        // 8192 minus the block trailer (16 or 12 bytes). So 2 * max + 100 bytes need three blocks,
        // the last one holding 100 bytes.
        const size_t max = l == Layout::Unicode ? 8176 : 8180;
        const Bytes data = pattern(2 * max + 100, 5);
        const uint64_t bid = w.addDataTree(data);
        const Bytes f = w.finish();
        // BID bit 1 marks the tree's root as an internal block.
        ASSERT_EQ(bid & 2, 2u);
        const auto x = *w.block(bid);
        const size_t id = pos(l).id;
        // The XBLOCK header is type 1, level 1, entry count and total byte count, followed by one
        // BID per data block.
        EXPECT_EQ(f[x.offset], 0x01);
        EXPECT_EQ(f[x.offset + 1], 0x01);
        EXPECT_EQ(le(f, x.offset + 2, 2), 3u);
        EXPECT_EQ(le(f, x.offset + 4, 4), data.size());
        EXPECT_EQ(x.cb, 8 + 3 * id);
        Bytes joined;
        for (int i = 0; i < 3; ++i) {
            const auto b = *w.block(le(f, x.offset + 8 + i * id, id));
            EXPECT_EQ(b.cb, i < 2 ? max : 100);
            Bytes part(f.begin() + b.offset, f.begin() + b.offset + b.cb);
            // Each data block is encoded with its own BID, so it must be decoded block by block
            // before joining.
            pstw::decodeBlock(part, 2, b.bid);
            joined.insert(joined.end(), part.begin(), part.end());
        }
        EXPECT_EQ(joined, data);
    }
}

TEST(WriterDataTree, SmallDataIsOneBlockAndLargeDataAnXXBlock) {
    pstw::Options o;
    o.maxBlockData = 100;
    o.maxEntriesPerInternalBlock = 3;
    pstw::NdbWriter w(o);
    // Exactly 100 bytes still fit in one data block, whose BID has bit 1 clear.
    EXPECT_EQ(w.addDataTree(pattern(100, 1)) & 2, 0u);
    // 500 bytes make five 100-byte blocks. An XBLOCK holds at most 3, so two XBLOCKs hang under an
    // XXBLOCK of level 2.
    const uint64_t xx = w.addDataTree(pattern(500, 2)); // 5 blocks under 2 XBLOCKs
    const Bytes f = w.finish();
    const auto b = *w.block(xx);
    EXPECT_EQ(f[b.offset], 0x01);
    EXPECT_EQ(f[b.offset + 1], 0x02);
    EXPECT_EQ(le(f, b.offset + 2, 2), 2u);
    EXPECT_EQ(le(f, b.offset + 4, 4), 500u);
    // The XXBLOCK's second BID points to the XBLOCK holding blocks 4 and 5: two entries, 200
    // bytes.
    const auto last = *w.block(le(f, b.offset + 8 + 8, 8));
    EXPECT_EQ(f[last.offset + 1], 0x01);
    EXPECT_EQ(le(f, last.offset + 2, 2), 2u);
    EXPECT_EQ(le(f, last.offset + 4, 4), 200u);
    // The limit here is 3 * 3 * 100 = 900 bytes, so 901 is refused.
    EXPECT_THROW(w.addDataTree(pattern(901, 3)), std::length_error);
    // 8177 is one byte past the Unicode block maximum.
    EXPECT_THROW(w.addBlock(pattern(8177, 3)), std::length_error);
}

TEST(WriterSubnodes, SlBlockSortedAndSiBlockWhenFull) {
    for (Layout l : {Layout::Unicode, Layout::Ansi}) {
        pstw::Options o;
        o.layout = l;
        o.maxEntriesPerInternalBlock = 3;
        pstw::NdbWriter w(o);
        const uint64_t data = w.addBlock(pattern(10, 1));
        const uint64_t sl = w.addSubnodeTree({{0x9F, data, 0}, {0x3F, data, 8}});
        const uint64_t si = w.addSubnodeTree(
            {{0x5F, data, 0}, {0x1F, data, 0}, {0x3F, data, 0}, {0x7F, data, 0}, {0x9F, data, 0}});
        const Bytes f = w.finish();
        // SL and SI blocks have a padding header after the 4 bytes of type, level and count: 8
        // bytes in total for Unicode and 4 for ANSI.
        const size_t id = pos(l).id, head = l == Layout::Unicode ? 8 : 4;
        const auto b = *w.block(sl);
        // Entries are sorted by NID, so 0x3F comes before 0x9F. Each SL entry holds NID, data BID
        // and subnode BID, with the 8 passed through.
        EXPECT_EQ(le(f, b.offset, 2), 0x0002u); // btype 2, cLevel 0
        EXPECT_EQ(le(f, b.offset + 2, 2), 2u);
        EXPECT_EQ(le(f, b.offset + head, id), 0x3Fu);
        EXPECT_EQ(le(f, b.offset + head + id, id), data);
        EXPECT_EQ(le(f, b.offset + head + 2 * id, id), 8u);
        EXPECT_EQ(le(f, b.offset + head + 3 * id, id), 0x9Fu);
        const auto s = *w.block(si);
        // Five entries at 3 per block make two SLBLOCKs (0x1F, 0x3F, 0x5F and then 0x7F, 0x9F).
        // The SIBLOCK above them holds a NID and a BID per entry, so the second entry's NID is at
        // head + 2 * id and its BID at head + 3 * id.
        EXPECT_EQ(le(f, s.offset, 2), 0x0102u); // btype 2, cLevel 1
        EXPECT_EQ(le(f, s.offset + 2, 2), 2u);
        EXPECT_EQ(le(f, s.offset + head, id), 0x1Fu); // first NID of each SLBLOCK
        EXPECT_EQ(le(f, s.offset + head + 2 * id, id), 0x7Fu);
        const auto second = *w.block(le(f, s.offset + head + 3 * id, id));
        EXPECT_EQ(le(f, second.offset + 2, 2), 2u);
    }
}

TEST(WriterLayout, LargeFilesGetFurtherAMapsAndBlocksAvoidThem) {
    pstw::NdbWriter w({Layout::Ansi, 1});
    // Each 8180-byte ANSI block takes 8192 bytes in the file, 819200 in total. Three intervals
    // hold less than that after their map pages, so a fourth AMap is needed.
    for (int i = 0; i < 100; ++i)
        w.addBlock(pattern(8180, i));
    const Bytes f = w.finish();
    ASSERT_EQ(w.amapOffsets().size(), 4u);
    // A second PMap only comes every eight intervals, so four intervals still have just one.
    EXPECT_EQ(w.pmapOffsets(), std::vector<uint64_t>{0x4600});
    EXPECT_EQ(f.size(), 0x4400u + 4 * 253952u);
    for (uint64_t a : w.amapOffsets()) {
        // At offset 500 the ANSI page trailer gives ptype 0x84; the first bitmap byte being 0xFF
        // marks the AMap's own 512 bytes as used.
        EXPECT_EQ(f[a + 500], 0x84);
        EXPECT_EQ(f[a + 4], 0xFF); // the AMap maps itself
        for (const auto& b : w.blocks())
            EXPECT_TRUE(b.offset >= a + 512 || b.offset + b.size <= a) << std::hex << b.offset;
    }
}

// Items a folder makes as it is written give the file their description would, in memory and
// streamed: the folder's counts, the contents table's rows and every item alike.
TEST_P(WriterFile, MadeItemsWriteTheFileTheirDescriptionWould) {
    // Bodies run from 100 to 4600 bytes. Items 0 and 3 are unread, and only item 4 has an
    // attachment.
    std::vector<pstw::Item> all;
    for (int i = 0; i < 6; ++i) {
        pstw::Item item;
        item.subject = "Item " + std::to_string(i);
        item.senderName = "Sender";
        item.body = std::string(size_t(100 + 900 * i), 'a' + char(i));
        item.read = i % 3 != 0;
        item.recipients = {{"Rcpt", "rcpt@example.com"}};
        if (i == 4) {
            pstw::Attachment a;
            a.longFileName = "a.bin";
            a.data = pattern(5000, 4);
            item.attachments.push_back(std::move(a));
        }
        all.push_back(item);
    }
    pstw::Mailbox described, made;
    described.ipmSubtree.folders.emplace_back("Inbox");
    described.ipmSubtree.folders.back().items = all;
    made.ipmSubtree.folders.emplace_back("Inbox");
    pstw::Folder& inbox = made.ipmSubtree.folders.back();
    inbox.items.assign(all.begin(), all.begin() + 2);
    std::vector<size_t> asked;
    // Count 4 and unread 1: of items 2 to 5 only item 3 is unread. The callback records each index
    // it is asked for.
    inbox.made = {4, 1, [&](size_t i) {
                      asked.push_back(i);
                      return all[2 + i];
                  }};
    const Bytes expected = pstw::MailboxWriter(options()).write(described);
    EXPECT_TRUE(pstw::MailboxWriter(options()).write(made) == expected);
    // Each made item is requested once, in order.
    EXPECT_EQ(asked, (std::vector<size_t>{0, 1, 2, 3}));

    // The process ID keeps concurrent runs from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("pstw_made_" + std::to_string(::getpid()) + ".pst");
    pstw::MailboxWriter streamed(options());
    streamed.write(made, path.string());
    Bytes file(std::filesystem::file_size(path));
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(file.data()), file.size());
    std::filesystem::remove(path);
    EXPECT_TRUE(file == expected);
    // Streaming starts before the first block, and a streamed file is finished where it went.
    EXPECT_THROW(streamed.ndb().streamTo(path.string()), std::logic_error);
    EXPECT_THROW(streamed.ndb().finish(path.string() + ".other"), std::logic_error);
    // A folder's unread count is written before its items: one they contradict is refused.
    inbox.made.unread = 2;
    EXPECT_THROW(pstw::MailboxWriter(options()).write(made), std::logic_error);
}

TEST(WriterReseal, RestoresChecksumsAfterDeliberateEdits) {
    Sample s({Layout::Unicode, 1});
    Bytes f = s.file;
    const uint64_t at = s.w.nbtRootOffset();
    // These flip a bit in the NBT root page and a header byte inside both header CRC ranges; the
    // edits stay in place.
    f[at + 1] ^= 0x40;
    f[20] ^= 1;
    EXPECT_NE(le(f, at + 500, 4), bitCrc(f, at, 496));
    // The reseal calls must recompute the page CRC at 500 over 496 bytes and both header CRCs.
    pstw::resealPage(f, at, Layout::Unicode);
    pstw::resealHeader(f, Layout::Unicode);
    EXPECT_EQ(le(f, at + 500, 4), bitCrc(f, at, 496));
    EXPECT_EQ(le(f, 4, 4), bitCrc(f, 8, 471));
    EXPECT_EQ(le(f, 524, 4), bitCrc(f, 8, 516));
}

// libpff opens the header, checks its CRC, reads the allocation maps and both B-trees.
TEST_P(WriterFile, PffinfoReadsHeaderAndAllocationTables) {
    if (std::system("command -v pffinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pffinfo (pff-tools) is not installed; independent reader check skipped";
    // No message store node: pffinfo would go on to read it as a property context.
    pstw::Options o = options();
    // Three entries per page force the trees to have intermediate levels.
    o.maxEntriesPerPage = 3;
    pstw::NdbWriter w(o);
    // NIDs 0x42 to 0x3E2 in steps of 32.
    for (int i = 1; i <= 30; ++i)
        w.addNode(0x22 + 32 * uint64_t(i), w.addBlock(pattern(40 * i, i)), 0, 0);
    const uint64_t tree = w.addDataTree(pattern(30000, 3));
    w.addNode(0x8022, tree, w.addSubnodeTree({{0x1F, tree, 0}}), 0);
    const Bytes file = w.finish();
    const auto dir = std::filesystem::temp_directory_path();
    // A TestParamInfo with index 0 exists only to reuse name(), so each layout and crypt gets its
    // own file.
    const std::string base = (dir / ("pstw_" + name({GetParam(), 0}))).string();
    pstw::writeFile(base + ".pst", file);
    // pffinfo's output goes to a file. The check is a zero exit status, no "unable" in the output,
    // and the layout's bit width reported.
    const int rc = std::system(("pffinfo -a '" + base + ".pst' >'" + base + ".out' 2>&1").c_str());
    std::ifstream in(base + ".out");
    std::stringstream out;
    out << in.rdbuf();
    EXPECT_EQ(rc, 0) << out.str();
    EXPECT_EQ(out.str().find("unable"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(GetParam().layout == Layout::Unicode ? "64-bit" : "32-bit"),
              std::string::npos);
    std::filesystem::remove(base + ".pst");
    std::filesystem::remove(base + ".out");
}

// [MS-PST] 2.2.2.7.4: the header's rgbFM stands for the first 128 AMaps; the 129th interval
// holds, after its AMap and PMap, the first FMap page, one byte per AMap from there on.
constexpr uint64_t kInterval = 253952;
constexpr uint64_t kFirstFMapInterval = 128;
// That is 0x4400 + 128 * 253952 + 1024 = 32524288, right after the AMap and PMap of the interval
// with 0-based index 128.
constexpr uint64_t kFirstFMapOffset = 0x4400 + kFirstFMapInterval * kInterval + 1024;

// Longest run of clear bits in the AMap at `amap`, counted here from the page itself.
int longestFreeRun(const Bytes& f, uint64_t amap, size_t mapBits) {
    int best = 0, run = 0;
    for (size_t s = 0; s < 496 * 8; ++s) {
        const bool used = (f[amap + mapBits + s / 8] >> (7 - s % 8)) & 1;
        run = used ? 0 : run + 1;
        best = std::max(best, run);
    }
    return std::min(best, 255);
}

TEST(WriterLayout, FilesBeyond128AMapsGetAnFMapPage) {
    pstw::NdbWriter w({Layout::Ansi, 1});
    // 8192 bytes each in the file, 30 to an interval: just past the 129th AMap.
    for (size_t i = 0; i < 3875; ++i)
        w.addBlock(Bytes(8180, uint8_t(i)));
    const Bytes f = w.finish();
    const Positions& p = pos(Layout::Ansi);
    const size_t amaps = w.amapOffsets().size();
    ASSERT_GE(amaps, 130u);
    ASSERT_LT(amaps, 140u);
    ASSERT_EQ(w.fmapOffsets(), std::vector<uint64_t>{kFirstFMapOffset});
    // One PMap per eight AMaps, rounded up.
    EXPECT_EQ(w.pmapOffsets().size(), (amaps + 7) / 8);
    // 128 is a multiple of 8, so this interval holds a PMap right after its AMap.
    EXPECT_EQ(w.pmapOffsets().back(), kFirstFMapOffset - 512);
    const uint64_t at = kFirstFMapOffset;
    EXPECT_EQ(f[at + p.trailer], 0x82);
    EXPECT_EQ(f[at + p.trailer + 1], 0x82);
    EXPECT_EQ(le(f, at + p.trailer + 2, 2), 0u);
    EXPECT_EQ(le(f, at + p.pageBid, p.id), at);
    EXPECT_EQ(le(f, at + p.pageCrc, 4), bitCrc(f, at, p.trailer));
    // The interval's AMap claims its three map pages, and nothing else lies on them.
    const uint64_t amap = w.amapOffsets()[kFirstFMapInterval];
    // 24 set bits * 64 bytes = 1536, covering AMap, PMap and FMap.
    EXPECT_EQ(le(f, amap + p.mapBits, 3), 0xFFFFFFu);
    for (const auto& b : w.blocks())
        EXPECT_TRUE(b.offset >= amap + 1536 || b.offset + b.size <= amap) << std::hex << b.offset;
    for (const auto& pg : w.pages())
        EXPECT_TRUE(pg.offset >= amap + 1536 || pg.offset < amap) << std::hex << pg.offset;
    EXPECT_TRUE(w.isMapPage(at));
    // Entry k describes the AMap of interval 128 + k and must match the longest free run counted
    // from that AMap.
    for (size_t k = 0; k + kFirstFMapInterval < amaps; ++k)
        EXPECT_EQ(f[at + p.mapBits + k],
                  longestFreeRun(f, w.amapOffsets()[kFirstFMapInterval + k], p.mapBits))
            << k;
    EXPECT_EQ(f[at + p.mapBits + amaps - kFirstFMapInterval], 0);       // no AMap there yet
    // The last interval ends with free space, so its run reaches the cap.
    EXPECT_EQ(f[at + p.mapBits + amaps - kFirstFMapInterval - 1], 255); // the free tail
    EXPECT_EQ(le(f, p.root + 4, p.id), f.size());                       // ibFileEof
    EXPECT_EQ(le(f, p.root + 4 + p.id, p.id), w.amapOffsets().back());  // ibAMapLast
    // 256 header bytes from 204 must all be 0xFF.
    EXPECT_EQ(std::count(f.begin() + 204, f.begin() + 460, 0xFF), 256); // rgbFM and rgbFP
}

// A mailbox of about 40 MB, beyond the first FMap, with attachments large enough for an
// XXBLOCK (Unicode) or a full XBLOCK (ANSI), written straight to disk.
class WriterLargeMailbox : public testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        // The directory name carries layout, crypt and process ID; removing it first clears
        // anything left over from an earlier run.
        dir_ = std::filesystem::temp_directory_path() /
               ("pstw_large_" + name({GetParam(), 0}) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        pstw::Folder inbox{"Inbox"};
        // About 39.2 MB of attachments, which passes the first FMap offset of about 32.5 MB. The
        // last item gets no attachment.
        const size_t sizes[] = {14000000, 13000000, 12000000, 200000, 0};
        for (size_t i = 0; i < std::size(sizes); ++i) {
            pstw::Item item;
            item.subject = "Large " + std::to_string(i);
            item.senderName = "Alice";
            item.senderAddress = "alice@example.com";
            item.body = "Body " + std::to_string(i);
            if (sizes[i]) {
                pstw::Attachment a;
                a.longFileName = "part" + std::to_string(i) + ".bin";
                a.data = pattern(sizes[i], uint32_t(i + 11));
                // Each attachment is also saved as partN.bin so the outside readers' output can be
                // compared against it.
                pstw::writeFile((dir_ / a.longFileName).string(), a.data);
                item.attachments.push_back(std::move(a));
            }
            inbox.items.push_back(std::move(item));
        }
        mailbox_.ipmSubtree.folders.push_back(std::move(inbox));
        // Kept so tests can still inspect the NDB writer after streaming.
        writer_ = std::make_unique<pstw::MailboxWriter>(
            pstw::Options{GetParam().layout, GetParam().crypt});
        file_ = dir_ / "large.pst";
        writer_->write(mailbox_, file_.string());
        fmaps_ = writer_->ndb().fmapOffsets();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // In one read: a stream iterator goes byte by byte, slow on 40 MB under the sanitizers.
    static Bytes readAll(const std::filesystem::path& p) {
        Bytes bytes(std::filesystem::file_size(p));
        std::ifstream(p, std::ios::binary)
            .read(reinterpret_cast<char*>(bytes.data()), bytes.size());
        return bytes;
    }
    int run(const std::string& command) {
        // Sends stdout and stderr to log.txt, overwriting the previous log, and returns system()'s
        // status.
        return std::system((command + " >'" + (dir_ / "log.txt").string() + "' 2>&1").c_str());
    }
    std::string log() const {
        std::ifstream in(dir_ / "log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_, file_;
    pstw::Mailbox mailbox_;
    std::unique_ptr<pstw::MailboxWriter> writer_;
    std::vector<uint64_t> fmaps_;
};

INSTANTIATE_TEST_SUITE_P(Layouts, WriterLargeMailbox,
                         testing::Values(Param{Layout::Unicode, 1}, Param{Layout::Ansi, 2}), name);

TEST_P(WriterLargeMailbox, StreamedFileMatchesTheInMemoryOneAndPffinfoAcceptsIt) {
    // The streamed blocks are not kept: the file in memory comes from a second writer.
    EXPECT_THROW(writer_->ndb().finish(), std::logic_error);
    const Bytes inMemory =
        pstw::MailboxWriter(pstw::Options{GetParam().layout, GetParam().crypt}).write(mailbox_);
    // The streamed file must equal the in-memory one byte for byte.
    EXPECT_TRUE(inMemory == readAll(file_));
    ASSERT_EQ(fmaps_, std::vector<uint64_t>{kFirstFMapOffset});
    EXPECT_GT(std::filesystem::file_size(file_), kFirstFMapOffset);
    if (std::system("command -v pffinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pffinfo (pff-tools) is not installed";
    EXPECT_EQ(run("pffinfo -a '" + file_.string() + "'"), 0) << log();
    EXPECT_EQ(log().find("unable"), std::string::npos) << log();
}

TEST_P(WriterLargeMailbox, PypffReadsEveryAttachmentWhole) {
    if (std::system("/usr/bin/python3 -c 'import pypff' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-pypff is not installed";
    // The script is saved in the test directory. For each attachment it prints OK or BAD, the
    // matched file name and the length, and it names no file when no saved attachment has that
    // size.
    std::ofstream(dir_ / "read.py") << R"PY(
import os, sys, pypff
f = pypff.file()
f.open(sys.argv[1])
# pypff gives no attachment names; the sizes tell the expected files apart.
expected = {}
for n in os.listdir(sys.argv[2]):
    if n.endswith(".bin"):
        expected[os.path.getsize(os.path.join(sys.argv[2], n))] = n
def walk(folder):
    for m in folder.sub_messages:
        for i in range(m.number_of_attachments):
            a = m.get_attachment(i)
            data = a.read_buffer(a.size)
            n = expected.get(len(data), "?")
            want = open(os.path.join(sys.argv[2], n), "rb").read() if n != "?" else None
            print("%s %s %d" % ("OK" if data == want else "BAD", n, len(data)))
    for s in folder.sub_folders:
        walk(s)
walk(f.root_folder)
)PY";
    ASSERT_EQ(run("/usr/bin/python3 '" + (dir_ / "read.py").string() + "' '" + file_.string() +
                  "' '" + dir_.string() + "'"),
              0)
        << log();
    const std::string out = log();
    // The item without an attachment prints nothing, so exactly these four lines are expected.
    for (const char* line : {"OK part0.bin 14000000", "OK part1.bin 13000000",
                             "OK part2.bin 12000000", "OK part3.bin 200000"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("BAD"), std::string::npos) << out;
}

TEST_P(WriterLargeMailbox, PffexportWritesEveryMessageAndAttachment) {
    if (std::system("command -v pffexport >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pffexport (pff-tools) is not installed";
    // pffexport writes under target + ".export", with one directory per message.
    const std::filesystem::path target = dir_ / "pff";
    ASSERT_EQ(run("pffexport -q -t '" + target.string() + "' '" + file_.string() + "'"), 0)
        << log();
    const auto inbox =
        std::filesystem::path(target.string() + ".export") / "Top of Personal Folders" / "Inbox";
    size_t messages = 0, matched = 0;
    for (const auto& m : std::filesystem::directory_iterator(inbox)) {
        ++messages;
        const auto atts = m.path() / "Attachments";
        if (!std::filesystem::is_directory(atts)) continue;
        for (const auto& a : std::filesystem::directory_iterator(atts)) {
            const std::string fn = a.path().filename().string();
            // The exported name carries a prefix up to the first '_', which is stripped to find
            // the saved file; with no '_' the whole name is used.
            const std::string stored = fn.substr(fn.find('_') + 1);
            EXPECT_EQ(readAll(a.path()), readAll(dir_ / stored)) << fn;
            ++matched;
        }
    }
    // All five messages, and the four attachments byte for byte.
    EXPECT_EQ(messages, 5u);
    EXPECT_EQ(matched, 4u);
}

} // namespace

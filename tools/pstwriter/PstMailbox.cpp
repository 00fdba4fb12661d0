// Store, folders and their tables of the PST writer's mailboxes ([MS-PST] 2.4.1 to 2.4.4 and
// the minimum structure of 2.7.1).
#include "tools/pstwriter/PstMailbox.h"

#include <stdexcept>

#include "tools/pstwriter/PstFormat.h"
#include "tools/pstwriter/PstMessage.h"
#include "tools/pstwriter/PstPropContext.h"
#include "tools/pstwriter/PstTableContext.h"

namespace pstw {

namespace {

// The low five bits of a NID hold its type; sibling masks them with 0x1F.
constexpr uint8_t kNidTypeFolder = 0x02, kNidTypeMessage = 0x04, kNidTypeAssoc = 0x08;
constexpr uint8_t kNidTypeHierarchy = 0x0D, kNidTypeContents = 0x0E, kNidTypeAssocContents = 0x0F;

// Keeps the index bits and swaps in a new type. For example, the root folder 0x122 becomes 0x12D
// for its hierarchy table.
uint32_t sibling(uint32_t nid, uint8_t type) {
    return (nid & ~0x1Fu) | type;
}

// ENTRYID of [MS-PST] 2.4.3.2: rgbFlags, the store's provider UID, the NID.
std::vector<uint8_t> entryId(uint32_t nid) {
    // Four zero flag bytes, then the 16 UID bytes, then the NID in bytes 20 to 23.
    std::vector<uint8_t> id(4, 0);
    const Guid uid = MailboxWriter::providerUid();
    id.insert(id.end(), uid.begin(), uid.end());
    id.resize(24, 0);
    detail::put(id, 20, nid, 4);
    return id;
}

// Counts made items from their declared count, without making them, because the folder's record is
// written before its items.
size_t itemCount(const Folder& f) {
    return f.items.size() + f.made.count;
}

// Takes the declared unread count for made items. writeFolder checks that count after the items
// are made.
size_t unread(const Folder& f) {
    size_t n = f.made.unread;
    for (const Item& i : f.items)
        n += i.read ? 0 : 1;
    return n;
}

std::vector<const Folder*> childrenOf(const Folder& f) {
    std::vector<const Folder*> children;
    for (const Folder& c : f.folders)
        children.push_back(&c);
    return children;
}

// Serves both the folder's own property context and its row in the parent's hierarchy table, so
// the two carry the same values.
std::vector<Prop> folderProps(const Folder& f, bool hasSubfolders) {
    std::vector<Prop> props{
        Prop::i32(0x3602, int32_t(itemCount(f))), Prop::i32(0x3603, int32_t(unread(f))),
        Prop::boolean(0x360A, hasSubfolders), Prop::i32(0x3617, int32_t(f.associated.size()))};
    if (f.hasDisplayName) props.push_back(Prop::str(0x3001, f.name));
    if (!f.containerClass.empty()) props.push_back(Prop::str(0x3613, f.containerClass));
    return props;
}

// Contents table columns: the summary a folder view shows without opening the item.
const std::vector<Column>& contentsColumns() {
    // Built once and shared by contentsRow and every contents and associated contents table.
    static const std::vector<Column> columns{
        {0x001A, kPtypString},    {0x0017, kPtypInteger32}, {0x0036, kPtypInteger32},
        {0x0037, kPtypString},    {0x0039, kPtypTime},      {0x0042, kPtypString},
        {0x0E03, kPtypString},    {0x0E04, kPtypString},    {0x0E06, kPtypTime},
        {0x0E07, kPtypInteger32}, {0x0E08, kPtypInteger32}, {0x3008, kPtypTime}};
    return columns;
}

// A contents row from the item's own properties; cells whose type differs from the column
// (8-bit strings in a Unicode column) are left out.
TableRow contentsRow(uint32_t nid, const std::vector<Prop>& props) {
    // Cells come out in column order.
    TableRow row{nid, {}};
    for (const Column& c : contentsColumns())
        for (const Prop& p : props)
            if (p.id == c.id && p.type == c.type) row.cells.push_back(p);
    return row;
}

} // namespace

MailboxWriter::MailboxWriter(Options options) : ndb_(options) {}

Guid MailboxWriter::providerUid() {
    // A fixed value, so the store's record key and every entry ID agree.
    return makeGuid(0x51F1F0E5, 0x0A7E, 0x4C4B, {0x9A, 0x10, 0x2F, 0x0D, 0x5E, 0x1A, 0x77, 0x31});
}

const WrittenFolder* MailboxWriter::folder(const std::string& path) const {
    for (const WrittenFolder& f : folders_)
        if (f.path == path) return &f;
    return nullptr;
}

uint32_t MailboxWriter::folderNid(const Folder& f) {
    // A preset NID is kept. Otherwise the next index from 0x402 is used, with type 2, in the
    // depth-first order writeFolder visits folders.
    return f.nid ? f.nid : makeNid(nextFolderIndex_++, kNidTypeFolder);
}

// The store comes first and then the root folder. The root has an empty container class, so it
// gets no 0x3613.
void MailboxWriter::addNodes(const Mailbox& m) {
    writeStore(m);
    // The root's children are referred to, not copied: a large mailbox is held only once.
    Folder root("", "", kNidRootFolder);
    root.hasDisplayName = m.rootDisplayName;
    std::vector<const Folder*> children{&m.ipmSubtree};
    for (const Folder& f : m.rootFolders)
        children.push_back(&f);
    // The root is its own parent. Because its path is empty, its children's paths are just their
    // names.
    writeFolder(root, children, kNidRootFolder, kNidRootFolder, "");
    // Written after every item, and items receive names_ as they are written.
    if (m.nameMap) names_.write(ndb_);
}

std::vector<uint8_t> MailboxWriter::write(const Mailbox& m) {
    addNodes(m);
    return ndb_.finish();
}

void MailboxWriter::write(const Mailbox& m, const std::string& path) {
    // Streaming must be set up before any node is added.
    ndb_.streamTo(path);
    addNodes(m);
    ndb_.finish(path);
}

void MailboxWriter::writeStore(const Mailbox& m) {
    const Guid uid = providerUid();
    std::vector<Prop> props{Prop::bin(0x0FF9, std::vector<uint8_t>(uid.begin(), uid.end())),
                            Prop::str(0x3001, m.storeName),
                            Prop::i32(0x35DF, m.ipmSubtreeEntryId ? 0x1 : 0), Prop::i32(0x67FF, 0)};
    if (m.ipmSubtreeEntryId) {
        const uint32_t nid = m.ipmSubtree.nid ? m.ipmSubtree.nid : kNidIpmSubtree;
        props.push_back(Prop::bin(0x35E0, entryId(nid)));
    }
    SubnodeSet subs;
    // The property context can place values in subs. subs.write then supplies the subnode BID for
    // the node.
    const uint64_t bid = writePropertyContext(ndb_, props, subs);
    ndb_.addNode(kNidMessageStore, bid, subs.write(ndb_), 0);
}

// Adds the folder's node and its folders_ entry first, then writes its subfolders depth-first,
// then its items, and last its three tables.
void MailboxWriter::writeFolder(const Folder& f, const std::vector<const Folder*>& subfolders,
                                uint32_t nid, uint32_t parent, const std::string& path) {
    SubnodeSet subs;
    // Whether the folder has subfolders comes from the given list, not from f.folders. The root's
    // children come from the mailbox instead.
    const uint64_t bid = writePropertyContext(ndb_, folderProps(f, !subfolders.empty()), subs);
    ndb_.addNode(nid, bid, subs.write(ndb_), parent);
    folders_.push_back({nid, parent, path, itemCount(f)});
    std::vector<uint32_t> children;
    for (const Folder* child : subfolders) {
        // Each NID is taken before recursing, so childNids lines up index for index with
        // subfolders.
        const uint32_t childNid = folderNid(*child);
        children.push_back(childNid);
        writeFolder(*child, childrenOf(*child), childNid, nid,
                    path.empty() ? child->name : path + "/" + child->name);
    }
    std::vector<TableRow> contents, assoc;
    contents.reserve(itemCount(f));
    for (const Item& item : f.items)
        contents.push_back(writeItem(item, nid, false));
    size_t madeUnread = 0;
    for (size_t i = 0; i < f.made.count; ++i) {
        // Each made item is built, written and destroyed within its iteration; only its row is
        // kept.
        const Item item = f.made.make(i);
        madeUnread += item.read ? 0 : 1;
        contents.push_back(writeItem(item, nid, false));
    }
    // The folder's record already says how many: a file that contradicts it is no use.
    if (madeUnread != f.made.unread)
        throw std::logic_error("pstw: folder " + f.name + " made another number of unread items");
    for (const Item& item : f.associated)
        assoc.push_back(writeItem(item, nid, true));
    writeFolderTables(subfolders, nid, children, contents, assoc);
}

TableRow MailboxWriter::writeItem(const Item& item, uint32_t folderNid, bool associated) {
    uint32_t nid = item.nid;
    if (!nid)
        nid = associated ? makeNid(nextAssocIndex_++, kNidTypeAssoc)
                         : makeNid(nextItemIndex_++, kNidTypeMessage);
    SubnodeSet subs;
    // The item's parts go into the same subs as its property context, and the subnode set is
    // written once at the end.
    const std::vector<uint32_t> attachments = writeItemParts(ndb_, item, names_, subs);
    const std::vector<Prop> props = itemProperties(item, names_);
    const uint64_t bid = writePropertyContext(ndb_, props, subs);
    ndb_.addNode(nid, bid, subs.write(ndb_), folderNid);
    items_.push_back({nid, folderNid, item.subject, attachments});
    return contentsRow(nid, props);
}

void MailboxWriter::writeFolderTables(const std::vector<const Folder*>& subfolders, uint32_t nid,
                                      const std::vector<uint32_t>& childNids,
                                      const std::vector<TableRow>& contents,
                                      const std::vector<TableRow>& assoc) {
    const std::vector<Column> hierarchyColumns{{0x3001, kPtypString},    {0x3602, kPtypInteger32},
                                               {0x3603, kPtypInteger32}, {0x360A, kPtypBoolean},
                                               {0x3613, kPtypString},    {0x3617, kPtypInteger32}};
    std::vector<TableRow> hierarchy;
    for (size_t i = 0; i < childNids.size(); ++i)
        hierarchy.push_back(
            {childNids[i], folderProps(*subfolders[i], !subfolders[i]->folders.empty())});
    const std::pair<uint8_t, const std::vector<TableRow>*> tables[] = {
        {kNidTypeHierarchy, &hierarchy},
        {kNidTypeContents, &contents},
        {kNidTypeAssocContents, &assoc}};
    // Every folder gets all three table nodes, even empty ones. Each shares the folder's index,
    // with types 0x0D, 0x0E and 0x0F.
    for (const auto& [type, rows] : tables) {
        SubnodeSet subs;
        const auto& columns = type == kNidTypeHierarchy ? hierarchyColumns : contentsColumns();
        const uint64_t bid = writeTableContext(ndb_, columns, *rows, subs);
        ndb_.addNode(sibling(nid, type), bid, subs.write(ndb_), 0);
    }
}

} // namespace pstw

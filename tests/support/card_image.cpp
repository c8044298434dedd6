/*
 * Builds an 8 MiB PS2-style memory card image in memory for tests. The constructor lays down the
 * superblock, a one-cluster indirect FAT, the FAT itself and a root directory. addDirectory,
 * addFile and addGame then grow the image, taking clusters from a fixed-stride allocator so that
 * chains fragment. find and locate resolve paths by walking directory entries through their FAT
 * chains. The patch and setEntry helpers then alter single fields, often to damage the card on
 * purpose. m_used mirrors which allocatable clusters are taken, and image and save serialise the
 * bytes, optionally with a 16-byte ECC spare area after each page.
 */
#include "card_image.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

// Two 512-byte pages make one cluster, and 16384 pages make the card. Each 512-byte directory
// entry is half a cluster.
constexpr std::size_t kPage = 512;
constexpr std::size_t kCluster = 1024;
constexpr std::size_t kCardSize = 8388608;
constexpr std::size_t kEntry = 512;
// A FAT link is stored with its high bit set. kFree has that bit clear, and kEnd is the all-ones
// terminator.
constexpr std::uint32_t kFree = 0x7FFFFFFFu;
constexpr std::uint32_t kEnd = 0xFFFFFFFFu;

const char kMagic[] = "Sony PS2 Memory Card Format ";

// Directories and chains never go deeper than this many clusters; it bounds the builder's own
// walks over images that a test has damaged on purpose.
constexpr std::size_t kWalkLimit = 8192;

// Clears the lowest set bit on each pass, so 0x0B takes three passes and returns 1.
int parity(std::uint8_t b)
{
    int bits = 0;
    for (; b; b &= b - 1)
        ++bits;
    return bits & 1;
}

} // namespace

CardImage::CardImage(std::uint32_t stride) : m_data(kCardSize, 0xFF), m_used(kAllocEnd, false), m_stride(stride)
{
    // kAllocEnd is 8135 (5 x 1627). A stride of 10 would cycle through only 1627 clusters, so it
    // is rejected.
    if (stride == 0 || stride % 5 == 0 || stride % 1627 == 0)
        throw std::invalid_argument("the stride must share no factor with 8135");
    std::memset(m_data.data(), 0, kPage);
    pokeBytes(0, kMagic);
    pokeBytes(28, std::string("1.2.0.0\0\0\0\0\0", 12));
    poke16(0x28, 512);        // page_len
    poke16(0x2A, 2);          // pages_per_cluster
    poke16(0x2C, 16);         // pages_per_block
    poke16(0x2E, 0xFF00);
    poke32(0x30, 8192);       // clusters_per_card
    poke32(0x34, kAllocOffset);
    poke32(0x38, kAllocEnd);
    poke32(0x3C, 0);          // rootdir_cluster
    poke32(0x40, 1023);       // backup blocks
    poke32(0x44, 1022);
    // Only the first indirect-FAT slot is used, and every bad-block slot is 0xFFFFFFFF.
    for (int i = 0; i < 32; ++i) {
        poke32(0x50 + 4 * i, i == 0 ? kIndirectCluster : 0);
        poke32(0xD0 + 4 * i, 0xFFFFFFFFu);   // no bad blocks
    }
    m_data[0x150] = 2;        // card type
    m_data[0x151] = 0x52;     // card flags

    // Indirect FAT: one cluster naming the 32 FAT clusters that follow it.
    std::memset(m_data.data() + kIndirectCluster * kCluster, 0, kCluster);
    for (std::uint32_t i = 0; i < 32; ++i)
        poke32(kIndirectCluster * kCluster + 4 * i, kFirstFatCluster + i);
    // 32 FAT clusters of 256 four-byte entries give 8192 entries. Entries at or past kAllocEnd are
    // set to kEnd so that they never read as free.
    for (std::uint32_t c = 0; c < 32 * 256; ++c)
        poke32((kFirstFatCluster + c / 256) * kCluster + (c % 256) * 4, c < kAllocEnd ? kFree : kEnd);

    // Root directory at the first allocatable cluster, holding "." and "..".
    m_used[0] = true;
    // The root is allocatable cluster 0 and is marked used, so allocate never hands it out.
    setFat(0, kEnd);
    std::memset(m_data.data() + clusterOffset(0), 0, kCluster);
    const Stamp made = stamp(2024, 1, 1, 12, 0, 0);
    // The root's "." length of 2 is the entry count that directoryCount reads.
    writeEntry(clusterOffset(0), kModeDirectory, 2, 0, 0, made, ".");
    writeEntry(clusterOffset(0) + kEntry, 0xA426, 0, 0, 0, made, "..");
}

// Writes a seed- and offset-dependent pattern over every unused area, so stale bytes are neither
// zero nor 0xFF. For i = 4096 and seed 0 the byte is (53248 + 1) & 0xFF = 0x01. Page 0 and used
// clusters are kept.
void CardImage::fillFree(std::uint8_t seed)
{
    auto fill = [this, seed](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            m_data[i] = std::uint8_t(i * 13 + seed + (i >> 12));
    };
    fill(kPage, kCluster);
    fill(kCluster, kIndirectCluster * kCluster);
    for (std::uint32_t c = 0; c < kAllocEnd; ++c) {
        if (!m_used[c])
            fill(clusterOffset(c), clusterOffset(c) + kCluster);
    }
    fill(clusterOffset(kAllocEnd), kCardSize);
}

CardImage::Stamp CardImage::stamp(int year, int month, int day, int hour, int minute, int second)
{
    // The first byte is zero, then second, minute, hour, day and month, then the year
    // little-endian: 2024 becomes 0xE8, 0x07.
    return {0, std::uint8_t(second), std::uint8_t(minute), std::uint8_t(hour), std::uint8_t(day),
            std::uint8_t(month), std::uint8_t(year & 0xFF), std::uint8_t((year >> 8) & 0xFF)};
}

void CardImage::poke16(std::size_t offset, std::uint16_t value)
{
    // Values are little-endian, and at() throws for offsets past the image.
    m_data.at(offset) = value & 0xFF;
    m_data.at(offset + 1) = value >> 8;
}

void CardImage::poke32(std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_data.at(offset + i) = (value >> (8 * i)) & 0xFF;
}

void CardImage::pokeBytes(std::size_t offset, const std::string &bytes)
{
    if (offset + bytes.size() > m_data.size())
        throw std::out_of_range("pokeBytes");
    std::memcpy(m_data.data() + offset, bytes.data(), bytes.size());
}

std::uint32_t CardImage::u32(std::size_t offset) const
{
    return std::uint32_t(m_data.at(offset)) | std::uint32_t(m_data.at(offset + 1)) << 8
        | std::uint32_t(m_data.at(offset + 2)) << 16 | std::uint32_t(m_data.at(offset + 3)) << 24;
}

std::size_t CardImage::fatOffset(std::uint32_t cluster) const
{
    // Cluster 300 maps to FAT cluster kFirstFatCluster + 1, byte 176.
    return (kFirstFatCluster + cluster / 256) * kCluster + (cluster % 256) * 4;
}

std::size_t CardImage::clusterOffset(std::uint32_t cluster) const
{
    // Cluster numbers count from kAllocOffset, so allocatable cluster 0 lies after the reserved
    // area.
    return (std::size_t(cluster) + kAllocOffset) * kCluster;
}

std::uint32_t CardImage::fat(std::uint32_t cluster) const
{
    return u32(fatOffset(cluster));
}

void CardImage::setFat(std::uint32_t cluster, std::uint32_t value)
{
    poke32(fatOffset(cluster), value);
}

std::uint32_t CardImage::allocate()
{
    // A stride that shares no factor with kAllocEnd (5 x 1627) visits every cluster; a large
    // one scatters consecutive allocations, so files and directories span fragmented chains.
    for (std::uint32_t tries = 0; tries < kAllocEnd; ++tries) {
        // Each attempt moves the probe by the stride, wrapping at kAllocEnd. A cluster that is
        // taken is zeroed and given kEnd, so it starts out as a one-cluster chain.
        m_probe = (m_probe + m_stride) % kAllocEnd;
        if (!m_used[m_probe]) {
            m_used[m_probe] = true;
            setFat(m_probe, kEnd);
            std::memset(m_data.data() + clusterOffset(m_probe), 0, kCluster);
            return m_probe;
        }
    }
    throw std::runtime_error("card full");
}

std::vector<std::uint32_t> CardImage::chainFrom(std::uint32_t first) const
{
    std::vector<std::uint32_t> chain;
    std::uint32_t cluster = first;
    // The walk stops at a cluster outside the allocatable range, at a FAT value without its high
    // bit, at kEnd, or at kWalkLimit. If first is already out of range, the result is empty.
    while (cluster < kAllocEnd && chain.size() < kWalkLimit) {
        chain.push_back(cluster);
        const std::uint32_t entry = fat(cluster);
        if ((entry & 0x80000000u) == 0 || entry == kEnd)
            break;
        cluster = entry & 0x7FFFFFFFu;
    }
    return chain;
}

std::size_t CardImage::entryOffset(std::uint32_t directoryCluster, std::uint32_t index) const
{
    const std::vector<std::uint32_t> chain = chainFrom(directoryCluster);
    // Two entries fit in each cluster, so index 5 is in chain[2] at byte 512.
    if (index / 2 >= chain.size())
        throw std::out_of_range("directory entry beyond its chain");
    return clusterOffset(chain[index / 2]) + (index % 2) * kEntry;
}

std::uint32_t CardImage::directoryCount(std::uint32_t directoryCluster) const
{
    // The count is the length field of the directory's first entry, its ".".
    return u32(clusterOffset(directoryCluster) + 4);
}

void CardImage::writeEntry(std::size_t offset, std::uint16_t mode, std::uint32_t length, std::uint32_t cluster,
                           std::uint32_t parentIndex, const Stamp &modified, const std::string &name)
{
    std::memset(m_data.data() + offset, 0, kEntry);
    poke16(offset, mode);
    poke32(offset + 4, length);
    std::memcpy(m_data.data() + offset + 8, modified.data(), 8);    // created
    poke32(offset + 0x10, cluster);
    poke32(offset + 0x14, parentIndex);
    std::memcpy(m_data.data() + offset + 0x18, modified.data(), 8); // modified
    std::memcpy(m_data.data() + offset + 0x40, name.data(), std::min<std::size_t>(name.size(), 32));
}

bool CardImage::find(const std::string &path, Located &out) const
{
    std::uint32_t directory = u32(0x3C);
    std::string rest = path;
    for (;;) {
        const std::size_t slash = rest.find('/');
        const std::string name = rest.substr(0, slash);
        const std::uint32_t count = directoryCount(directory);
        bool found = false;
        // kWalkLimit caps a damaged count. entryOffset throws if the count runs past the chain.
        for (std::uint32_t i = 0; i < count && i < kWalkLimit; ++i) {
            const std::size_t offset = entryOffset(directory, i);
            const char *raw = reinterpret_cast<const char *>(m_data.data() + offset + 0x40);
            // The mode's high byte must have bit 7 set for the entry to match. Names compare up to
            // their first NUL, at most 32 bytes.
            if ((m_data[offset + 1] & 0x80) && name == std::string(raw, strnlen(raw, 32))) {
                if (slash == std::string::npos) {
                    out = {directory, i, offset};
                    return true;
                }
                // An intermediate match's cluster field becomes the next directory to search.
                directory = u32(offset + 0x10);
                rest = rest.substr(slash + 1);
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
}

CardImage::Located CardImage::locate(const std::string &path) const
{
    Located where;
    if (!find(path, where))
        throw std::invalid_argument("no entry " + path + " on the card");
    return where;
}

std::size_t CardImage::appendEntry(std::uint32_t directoryCluster, std::size_t parentEntryOffset)
{
    const std::uint32_t count = directoryCount(directoryCluster);
    // An even count means the last cluster is full. With a count of 2, a fresh cluster is linked
    // after the tail, and entry 2 lands at its start.
    if (count % 2 == 0) {
        const std::vector<std::uint32_t> chain = chainFrom(directoryCluster);
        const std::uint32_t grown = allocate();
        setFat(chain.back(), 0x80000000u | grown);
    }
    poke32(clusterOffset(directoryCluster) + 4, count + 1);
    // A subdirectory's count is also stored in its entry in the parent. The root has none, which
    // std::size_t(-1) marks.
    if (parentEntryOffset != std::size_t(-1))
        poke32(parentEntryOffset + 4, count + 1);
    return entryOffset(directoryCluster, count);
}

// Creates only top-level directories. It returns false if the name already resolves.
bool CardImage::addDirectory(const std::string &name, const Stamp &modified)
{
    Located existing;
    if (find(name, existing))
        return false;
    const std::uint32_t root = u32(0x3C);
    // Read before appendEntry bumps the count, so this is the new entry's index, which the new "."
    // records as its parent index.
    const std::uint32_t index = directoryCount(root);
    const std::uint32_t cluster = allocate();
    const std::size_t offset = appendEntry(root, std::size_t(-1));
    writeEntry(offset, kModeDirectory, 2, cluster, 0, modified, name);
    writeEntry(clusterOffset(cluster), kModeDirectory, 2, cluster, index, modified, ".");
    writeEntry(clusterOffset(cluster) + kEntry, kModeDirectory, 0, root, 0, modified, "..");
    return true;
}

bool CardImage::addFile(const std::string &path, const std::vector<std::uint8_t> &content, const Stamp &modified)
{
    Located existing;
    if (find(path, existing))
        return false;
    // Only the first slash is split, and locate throws if the parent directory is missing.
    const std::size_t slash = path.find('/');
    std::uint32_t directory = u32(0x3C);
    std::size_t parentEntry = std::size_t(-1);
    std::string name = path;
    if (slash != std::string::npos) {
        const Located parent = locate(path.substr(0, slash));
        directory = u32(parent.offset + 0x10);
        parentEntry = parent.offset;
        name = path.substr(slash + 1);
    }

    // An empty file still takes one cluster. 2500 bytes need 3 clusters, the last holding 452
    // bytes and zero padding from allocate.
    const std::size_t clustersNeeded = content.empty() ? 1 : (content.size() + kCluster - 1) / kCluster;
    std::uint32_t first = 0, previous = 0;
    for (std::size_t i = 0; i < clustersNeeded; ++i) {
        const std::uint32_t cluster = allocate();
        if (i == 0)
            first = cluster;
        else
            setFat(previous, 0x80000000u | cluster);
        const std::size_t start = i * kCluster;
        // The inner min keeps the subtraction from wrapping once start passes the content size.
        const std::size_t take = std::min(kCluster, content.size() - std::min(content.size(), start));
        if (take)
            std::memcpy(m_data.data() + clusterOffset(cluster), content.data() + start, take);
        previous = cluster;
    }
    const std::size_t offset = appendEntry(directory, parentEntry);
    writeEntry(offset, kModeFile, std::uint32_t(content.size()), first, 0, modified, name);
    return true;
}

std::vector<std::uint8_t> CardImage::payload(const std::string &label, int seed)
{
    // Bytes 0-3 hold kMarker, 4-7 the seed, and 8-15 the first eight label characters,
    // zero-padded. The rest is a seed-dependent pattern.
    std::vector<std::uint8_t> bytes(kPayloadSize);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 31 + std::size_t(seed) * 7);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = (kMarker >> (8 * i)) & 0xFF;
        bytes[4 + i] = (std::uint32_t(seed) >> (8 * i)) & 0xFF;
    }
    for (std::size_t i = 0; i < 8; ++i)
        bytes[8 + i] = i < label.size() ? std::uint8_t(label[i]) : 0;
    return bytes;
}

void CardImage::addGame(const std::string &name, const std::vector<Save> &saves)
{
    addDirectory(name, stamp(2024, 1, 1, 12, 0, 0));
    // Four 16-byte records, each with its first four bytes set to 0xFF, followed by four zero
    // bytes.
    std::vector<std::uint8_t> index(68, 0);
    for (int r = 0; r < 4; ++r)
        std::memset(index.data() + r * 16, 0xFF, 4);
    addFile(name + "/" + name, index, stamp(2024, 1, 1, 12, 0, 0));
    for (const Save &save : saves) {
        // The index record is patched before the save's data file is added.
        setIndexRecord(name, save.record, save.file, kMarker, save.seconds, std::int16_t(save.number),
                       std::uint8_t(save.extra));
        addFile(name + "/data" + std::to_string(save.file) + ".bin", payload(save.label, save.file),
                save.modified);
    }
}

std::vector<std::uint32_t> CardImage::clusters(const std::string &path) const
{
    const Located where = locate(path);
    const std::uint32_t length = u32(where.offset + 4);
    const bool directory = m_data[where.offset] & 0x20;
    // A directory's length counts entries, so 3 entries mean 1536 bytes and 2 clusters. The chain
    // is trimmed to what the length needs.
    const std::size_t bytes = directory ? std::size_t(length) * kEntry : length;
    std::vector<std::uint32_t> chain = chainFrom(u32(where.offset + 0x10));
    const std::size_t needed = bytes == 0 ? 1 : (bytes + kCluster - 1) / kCluster;
    if (chain.size() > needed)
        chain.resize(needed);
    return chain;
}

void CardImage::patchFile(const std::string &path, std::uint32_t offset, const std::vector<std::uint8_t> &bytes)
{
    const std::vector<std::uint32_t> chain = clusters(path);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t at = offset + i;
        // Offset 1500 falls in chain[1] at byte 476. chain.at throws when a write runs past the
        // file's clusters.
        m_data.at(clusterOffset(chain.at(at / kCluster)) + at % kCluster) = bytes[i];
    }
}

void CardImage::setIndexRecord(const std::string &game, int record, std::int32_t file, std::uint32_t marker,
                               float seconds, std::int16_t number, std::uint8_t extra)
{
    std::vector<std::uint8_t> raw(16, 0);
    std::uint32_t secondsBits;
    // memcpy takes the float's bit pattern without breaking aliasing rules.
    std::memcpy(&secondsBits, &seconds, 4);
    for (int i = 0; i < 4; ++i) {
        raw[i] = (std::uint32_t(file) >> (8 * i)) & 0xFF;
        raw[4 + i] = (marker >> (8 * i)) & 0xFF;
        raw[8 + i] = (secondsBits >> (8 * i)) & 0xFF;
    }
    // The record layout is: file at bytes 0-3, marker at 4-7, seconds bits at 8-11, number at
    // 12-13 and extra at 14, with byte 15 left zero. Record r starts at r * 16 in the index file.
    raw[12] = std::uint16_t(number) & 0xFF;
    raw[13] = std::uint16_t(number) >> 8;
    raw[14] = extra;
    patchFile(game + "/" + game, std::uint32_t(record) * 16, raw);
}

void CardImage::setEntryMode(const std::string &path, std::uint16_t mode)
{
    poke16(locate(path).offset, mode);
}

void CardImage::setEntryLength(const std::string &path, std::uint32_t length)
{
    const Located where = locate(path);
    poke32(where.offset + 4, length);
    // A directory's count lives in its own "." entry too.
    if (m_data[where.offset] & 0x20)
        poke32(clusterOffset(u32(where.offset + 0x10)) + 4, length);
}

void CardImage::setEntryName(const std::string &path, const std::string &name)
{
    const std::size_t offset = locate(path).offset;
    // Clearing all 32 bytes first keeps a shorter name from leaving a tail of the old one.
    std::memset(m_data.data() + offset + 0x40, 0, 32);
    std::memcpy(m_data.data() + offset + 0x40, name.data(), std::min<std::size_t>(name.size(), 32));
}

void CardImage::setEntryCluster(const std::string &path, std::uint32_t cluster)
{
    poke32(locate(path).offset + 0x10, cluster);
}

void CardImage::setRootLength(std::uint32_t length)
{
    // The root has no parent entry, so only its "." count changes.
    poke32(clusterOffset(u32(0x3C)) + 4, length);
}

std::array<std::uint8_t, 16> CardImage::pageEcc(const std::uint8_t *page)
{
    // Hamming code over each 128-byte quarter of the page: a column parity byte and two line
    // parity bytes, as PS2 memory cards store them; the last four spare bytes stay zero.
    static const std::array<std::uint8_t, 256> columnMasks = [] {
        static const std::uint8_t masks[] = {0x55, 0x33, 0x0F, 0x00, 0xAA, 0xCC, 0xF0};
        std::array<std::uint8_t, 256> table{};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 7; ++i)
                table[b] |= std::uint8_t(parity(std::uint8_t(b & masks[i])) << i);
        return table;
    }();
    std::array<std::uint8_t, 16> spare{};
    for (int quarter = 0; quarter < 4; ++quarter) {
        const std::uint8_t *chunk = page + quarter * 128;
        // An erased 0xFF quarter has even byte parity and zero column masks, so it yields 0x77,
        // 0x7F, 0x7F.
        std::uint8_t column = 0x77, line0 = 0x7F, line1 = 0x7F;
        for (int i = 0; i < 128; ++i) {
            column ^= columnMasks[chunk[i]];
            if (parity(chunk[i])) {
                // Because i is below 128, ~i always sets bit 7, which the & 0x7F below removes.
                line0 ^= std::uint8_t(~i);
                line1 ^= std::uint8_t(i);
            }
        }
        spare[quarter * 3] = column;
        spare[quarter * 3 + 1] = line0 & 0x7F;
        spare[quarter * 3 + 2] = line1;
    }
    return spare;
}

std::vector<std::uint8_t> CardImage::image(bool spareAreas) const
{
    // Without spare areas the result is the raw 8388608 bytes. With them it is 16384 pages of 528
    // bytes.
    if (!spareAreas)
        return m_data;
    std::vector<std::uint8_t> out;
    out.reserve(16384 * 528);
    for (std::size_t page = 0; page < 16384; ++page) {
        const std::uint8_t *bytes = m_data.data() + page * kPage;
        out.insert(out.end(), bytes, bytes + kPage);
        const std::array<std::uint8_t, 16> spare = pageEcc(bytes);
        out.insert(out.end(), spare.begin(), spare.end());
    }
    return out;
}

bool CardImage::save(const std::string &path, bool spareAreas) const
{
    const std::vector<std::uint8_t> bytes = image(spareAreas);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // The stream state reflects any open, write or close failure.
    return bool(out);
}

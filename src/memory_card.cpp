/*
 * Parses a memory-card image held whole in memory and lists the saves of one game directory.
 * Card's constructor drops any spare areas, checks the header and the allocation and FAT bounds,
 * and records which clusters hold the FAT. chain follows FAT links to read a byte run, and
 * directory decodes 512-byte entries from such a run. root reads the root directory, and entries
 * walks the root, the game directory, the save index and the payload files in that order. load
 * reads a file into the plain page layout the constructor takes, and localTime formats a card
 * timestamp.
 */
#include "memory_card.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace kal_native_saves {

namespace {

constexpr std::size_t kPage = 512;
constexpr std::size_t kPageWithSpare = 528;
constexpr std::size_t kPages = 16384;
// A cluster is two 512-byte pages; 8192 clusters of 1024 bytes make the 8388608-byte card.
constexpr std::size_t kCluster = 1024;
constexpr std::uint32_t kClusters = 8192;
constexpr std::size_t kEntrySize = 512;
constexpr std::uint32_t kMaxDirectoryEntries = 1024;

constexpr char kMagic[] = "Sony PS2 Memory Card Format ";
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;

constexpr std::uint16_t kModeExists = 0x8000;
constexpr std::uint16_t kModeDirectory = 0x20;
constexpr std::uint16_t kModeFile = 0x10;

[[noreturn]] void fail(const char *message)
{
    throw std::runtime_error(message);
}

std::uint16_t le16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A byte range of a buffer, refused with "Truncated card data" when it leaves the buffer.
const std::uint8_t *at(const std::vector<std::uint8_t> &bytes, std::size_t offset, std::size_t width)
{
    // Written as width > size - offset so that offset + width cannot wrap around; example: size
    // 100, offset 98 and width 4 fail.
    if (offset > bytes.size() || width > bytes.size() - offset)
        fail("Truncated card data");
    return bytes.data() + offset;
}

// Drops the 16-byte spare area after every 512-byte page, in place.
void stripSpareAreas(std::vector<std::uint8_t> &image)
{
    std::uint8_t *base = image.data();
    // Page 0 already sits at offset 0. Each later page moves down from page*528 to page*512, and
    // its source is always ahead of its destination, so going upward never overwrites bytes not
    // yet moved; memmove allows the overlap. 8650752 bytes become 8388608.
    for (std::size_t page = 1; page < kPages; ++page)
        std::memmove(base + page * kPage, base + page * kPageWithSpare, kPage);
    image.resize(kPages * kPage);
}

// The text of a fixed-width field up to its first NUL.
std::string fixedText(const std::uint8_t *p, std::size_t width)
{
    const void *nul = std::memchr(p, 0, width);
    const std::size_t length = nul ? std::size_t(static_cast<const std::uint8_t *>(nul) - p) : width;
    return std::string(reinterpret_cast<const char *>(p), length);
}

} // namespace

Card::Card(const std::vector<std::uint8_t> &image) : Card(std::vector<std::uint8_t>(image))
{
}

Card::Card(std::vector<std::uint8_t> &&image) : data(std::move(image))
{
    if (data.size() == kCardSizeWithSpare)
        stripSpareAreas(data);

    // Besides the size and the magic text, the 16-bit field at 0x28 must equal the 512-byte page
    // size.
    if (data.size() != kCardSize || std::memcmp(data.data(), kMagic, kMagicSize) != 0
        || le16(data.data() + 0x28) != kPage || le16(data.data() + 0x2A) != 2)
        fail("Unsupported memory card");

    allocOffset = u32(0x34);
    allocEnd = u32(0x38);
    // Capping allocEnd at kClusters - allocOffset keeps cluster + allocOffset below 8192 for every
    // cluster chain accepts, so the last readable byte ends at 8388608.
    if (allocOffset < 1 || allocOffset > kClusters - 1 || allocEnd == 0 || allocEnd > kClusters - allocOffset)
        fail("Invalid allocation bounds");

    const std::uint32_t indirect = u32(0x50);
    if (indirect == 0 || indirect >= allocOffset)
        fail("Invalid indirect FAT");

    // A FAT cluster holds 256 four-byte entries, so allocEnd 1000 needs (1000+255)/256 = 4 FAT
    // clusters. Their numbers are read from consecutive words of the indirect cluster and must lie
    // before the allocatable area.
    const std::uint32_t count = (allocEnd + 255) / 256;
    fatClusters.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t fat = u32(std::size_t(indirect) * kCluster + 4 * std::size_t(i));
        if (fat == 0 || fat >= allocOffset)
            fail("Invalid FAT");
        fatClusters.push_back(fat);
    }
}

std::uint32_t Card::u32(std::size_t offset) const
{
    return le32(at(data, offset, 4));
}

std::vector<std::uint8_t> Card::chain(std::uint32_t cluster, std::uint32_t size) const
{
    if (size > data.size())
        fail("Invalid file size");
    std::vector<std::uint8_t> out;
    if (size == 0)
        return out;
    out.reserve(size);

    // A cluster seen twice means a loop; with the allocEnd check, every chain ends after at most
    // allocEnd steps.
    std::vector<bool> visited(allocEnd, false);
    while (out.size() < size) {
        if (cluster >= allocEnd || visited[cluster])
            fail("Invalid allocation chain");
        visited[cluster] = true;

        const std::size_t fatIndex = cluster / 256;
        if (fatIndex >= fatClusters.size())
            fail("Truncated card data");
        // The FAT word for cluster c is word c%256 of FAT cluster c/256. Its top bit marks the
        // cluster as in use, and its low 31 bits name the next cluster.
        const std::uint32_t entry = u32(std::size_t(fatClusters[fatIndex]) * kCluster + (cluster % 256) * 4);
        if ((entry & 0x80000000u) == 0)
            fail("Unallocated cluster");

        // Example: size 1500 takes 1024 bytes from the first cluster and 476 from the second; the
        // loop then stops, so the link read from the second is never checked.
        const std::size_t take = std::min<std::size_t>(kCluster, size - out.size());
        const std::uint8_t *bytes = at(data, (std::size_t(cluster) + allocOffset) * kCluster, take);
        out.insert(out.end(), bytes, bytes + take);
        cluster = entry & 0x7FFFFFFFu;
    }
    return out;
}

std::map<std::string, Entry> Card::directory(std::uint32_t cluster, std::uint32_t count) const
{
    // At most 1024 entries, so count*512 stays at or below 524288 and cannot overflow.
    if (count < 1 || count > kMaxDirectoryEntries)
        fail("Invalid directory length");
    const std::vector<std::uint8_t> bytes = chain(cluster, count * std::uint32_t(kEntrySize));

    std::map<std::string, Entry> entries;
    for (std::size_t offset = 0; offset + kEntrySize <= bytes.size(); offset += kEntrySize) {
        const std::uint8_t *raw = bytes.data() + offset;
        const std::uint16_t mode = le16(raw);
        // Entries without the exists bit are free slots and are skipped.
        if ((mode & kModeExists) == 0)
            continue;
        Entry entry;
        entry.mode = mode;
        entry.length = le32(raw + 4);
        entry.cluster = le32(raw + 0x10);
        std::memcpy(entry.modified.data(), raw + 0x18, entry.modified.size());
        // Keyed by the 32-byte name at 0x40, cut at its first NUL; two live entries with the same
        // name throw.
        if (!entries.emplace(fixedText(raw + 0x40, 32), entry).second)
            fail("Duplicate directory entry");
    }
    return entries;
}

std::map<std::string, Entry> Card::root() const
{
    if (data.size() < 64)
        fail("Truncated card data");
    const std::uint32_t rootCluster = u32(0x3C);
    const std::vector<std::uint8_t> first = chain(rootCluster, kEntrySize);
    // The length field (offset 4) of the root's first entry is the root's entry count, and the
    // root is then read again with that count.
    return directory(rootCluster, le32(at(first, 4, 4)));
}

std::vector<Slot> Card::entries(const std::string &name) const
{
    const std::map<std::string, Entry> top = root();
    const auto game = top.find(name);
    if (game == top.end())
        return {};
    if ((game->second.mode & kModeDirectory) == 0)
        fail("Invalid game directory");
    const std::map<std::string, Entry> files = directory(game->second.cluster, game->second.length);

    const auto indexEntry = files.find(name);
    // The index is the file named like its directory and must be exactly 68 bytes; the four
    // 16-byte records use the first 64.
    if (indexEntry == files.end() || indexEntry->second.length != kIndexSize)
        fail("Invalid save index");
    const std::vector<std::uint8_t> index = chain(indexEntry->second.cluster, kIndexSize);

    std::vector<Slot> slots;
    bool fileUsed[5] = {};
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t *record = at(index, std::size_t(i) * 16, 16);
        const auto file = static_cast<std::int32_t>(le32(record));
        // A negative file number or a missing marker marks an empty record, which is skipped
        // silently; only records that claim a save are validated.
        if (file < 0 || le32(record + 4) != kSaveMarker)
            continue;
        float seconds;
        std::memcpy(&seconds, record + 8, sizeof seconds);
        const auto number = static_cast<std::int16_t>(le16(record + 12));
        const int extra = record[14];

        // file must be 0..4, the range fileUsed covers, and two records naming the same file
        // throw.
        if (file > 4 || fileUsed[file] || !std::isfinite(seconds) || seconds < 0.0f
            || double(seconds) > 1e9 || number < 1 || number > 99)
            fail("Invalid save index record");
        fileUsed[file] = true;

        const auto payloadEntry = files.find("data" + std::to_string(file) + ".bin");
        if (payloadEntry == files.end() || (payloadEntry->second.mode & kModeFile) == 0
            || payloadEntry->second.length != kPayloadSize)
            fail("Missing save payload");
        const std::vector<std::uint8_t> payload = chain(payloadEntry->second.cluster, kPayloadSize);
        if (le32(at(payload, 0, 4)) != kSaveMarker)
            fail("Invalid save payload");

        Slot slot;
        slot.index = i;
        slot.file = file;
        slot.number = number;
        slot.extra = extra;
        slot.seconds = seconds;
        slot.modified = payloadEntry->second.modified;
        // The label is the 8 bytes at offset 8 of the payload, cut at the first NUL.
        slot.label = fixedText(at(payload, 8, 8), 8);
        slots.push_back(std::move(slot));
    }
    return slots;
}

Card load(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        fail("Cannot open memory card");
    const std::streamoff length = file.tellg();
    if (length != std::streamoff(kCardSize) && length != std::streamoff(kCardSizeWithSpare))
        fail("Unsupported memory card size");
    // Read in blocks of pages and keep only the data part of each page: the card arrives
    // without spare areas, in one pass and without a second 8 MB buffer.
    const std::size_t pageSize = length == std::streamoff(kCardSize) ? kPage : kPageWithSpare;
    constexpr std::size_t kPagesPerBlock = 64;
    std::vector<char> block(kPagesPerBlock * pageSize);
    std::vector<std::uint8_t> image;
    image.reserve(kCardSize);
    file.seekg(0);
    // 16384 pages are read in 256 blocks of 64. With spare areas each block is 64*528 = 33792
    // bytes, and the 16 spare bytes after each page are skipped.
    for (std::size_t page = 0; page < kPages; page += kPagesPerBlock) {
        if (!file.read(block.data(), std::streamsize(block.size())))
            fail("Cannot read memory card");
        for (std::size_t i = 0; i < kPagesPerBlock; ++i) {
            const auto *bytes = reinterpret_cast<const std::uint8_t *>(block.data() + i * pageSize);
            image.insert(image.end(), bytes, bytes + kPage);
        }
    }
    return Card(std::move(image));
}

std::vector<Slot> read(const std::filesystem::path &path, const std::string &directory)
{
    return load(path).entries(directory);
}

std::string localTime(const Timestamp &stamp)
{
    using namespace std::chrono;
    const unsigned second = stamp[1], minute = stamp[2], hour = stamp[3], day = stamp[4], month = stamp[5];
    // Bytes 6 and 7 hold the year in little-endian order, and byte 0 is not read. Example: 0xE8,
    // 0x07 is 2024.
    const int year = stamp[6] | (stamp[7] << 8);
    if (year < 1970 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23
        || minute > 59 || second > 59)
        return {};

    // A day the month does not have (30 February, 31 April) is refused rather than rolled over.
    const year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    if (!date.ok())
        return {};
    // Seconds since the epoch, counted as if the card time were UTC.
    const seconds utc = sys_days(date).time_since_epoch() + hours(hour) + minutes(minute) + seconds(second);
    if (utc.count() < 0)
        return {};

    // Card clocks run on Japan Standard Time (UTC+9).
    const std::time_t instant = static_cast<std::time_t>(utc.count() - 32400);
    // Both branches refresh the process's time-zone information before converting with the
    // platform's reentrant localtime variant.
    std::tm local{};
#ifdef _WIN32
    _tzset();
    if (localtime_s(&local, &instant) != 0)
        return {};
#else
    tzset();
    if (!localtime_r(&instant, &local))
        return {};
#endif
    char buffer[32];
    const std::size_t written = std::strftime(buffer, sizeof buffer, "%d/%m/%Y %H:%M:%S", &local);
    if (written == 0)
        return {};
    return std::string(buffer, written);
}

} // namespace kal_native_saves

// kal_native_saves: reads the saves inside a PS2 memory-card image. Standard library only.
//
// The reader never writes to or repairs a card. Every structural fault ends the read with a
// std::runtime_error carrying a fixed English message; a card without the game's directory
// is not a fault and gives an empty list. Every access is bounds-checked against the
// in-memory copy and every cluster chain is bounded by its visited set and by allocEnd.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kal_native_saves {

/// Card sizes in bytes: pages of 528 bytes (512 data + 16 spare) and plain pages of 512.
inline constexpr std::size_t kCardSizeWithSpare = 8650752;
inline constexpr std::size_t kCardSize = 8388608;

/// Size of every save data file ("data0.bin" .. "data4.bin") and of the save index.
inline constexpr std::uint32_t kPayloadSize = 81920;
inline constexpr std::uint32_t kIndexSize = 68;
/// Marker at the start of every save data file and in every live index record.
inline constexpr std::uint32_t kSaveMarker = 0xCAFEBAD1u;

using Timestamp = std::array<std::uint8_t, 8>;

/// One live directory entry.
struct Entry {
    std::uint32_t mode = 0;
    std::uint32_t length = 0;
    std::uint32_t cluster = 0;
    Timestamp modified{};
};

/// One save found in the game's save index.
struct Slot {
    int index = 0;
    int file = 0;
    int number = 0;
    int extra = 0;
    float seconds = 0.0f;
    Timestamp modified{};
    std::string label;

    bool operator==(const Slot &other) const = default;
};

/// A validated in-memory copy of one card image, read-only after construction.
class Card {
public:
    /// Takes the image's bytes with or without spare areas; throws when the card is unusable.
    explicit Card(const std::vector<std::uint8_t> &image);
    /// The same, taking over the buffer: spare areas are dropped in place without a second copy.
    explicit Card(std::vector<std::uint8_t> &&image);

    /// The live entries of the root directory: reading them proves the card's file system.
    std::map<std::string, Entry> root() const;
    /// The saves listed by the game's save index in the directory `name` of the root.
    std::vector<Slot> entries(const std::string &name) const;
    /// The live entries of the directory that starts at `cluster` and holds `count` entries.
    std::map<std::string, Entry> directory(std::uint32_t cluster, std::uint32_t count) const;
    /// Exactly `size` bytes read along the chain that starts at `cluster`.
    std::vector<std::uint8_t> chain(std::uint32_t cluster, std::uint32_t size) const;

    std::vector<std::uint8_t> data;
    std::uint32_t allocOffset = 0;
    std::uint32_t allocEnd = 0;
    std::vector<std::uint32_t> fatClusters;

private:
    std::uint32_t u32(std::size_t offset) const;
};

/// The card image at `path`, read whole and validated, or throws.
Card load(const std::filesystem::path &path);

/// The slots of the card image at `path` for the game's directory `directory`, or throws.
std::vector<Slot> read(const std::filesystem::path &path, const std::string &directory);

/// A card timestamp (Japan Standard Time) as local time "%d/%m/%Y %H:%M:%S", or "".
std::string localTime(const Timestamp &stamp);

} // namespace kal_native_saves

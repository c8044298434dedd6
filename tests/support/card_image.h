// CardImage: builds real PS2 memory-card images for tests (standard library only, so the fuzz
// corpus generator can use it without Qt). It formats the card file system the way PS2 tools
// do — superblock, indirect FAT and FAT clusters, root directory with "." and "..", clusters
// handed out in a scattered order so chains are fragmented — and writes the game's directory
// with its 68-byte save index and dataN.bin payloads. Images are saved with spare areas (16
// bytes per 528-byte page holding the page's ECC) or without. Damage helpers break an image
// in every way the reader must refuse.
//
// Paths on the card use "/" between a directory and its entry ("GAME/data0.bin").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CardImage
{
public:
    using Stamp = std::array<std::uint8_t, 8>;

    static constexpr std::uint32_t kAllocOffset = 41;
    static constexpr std::uint32_t kAllocEnd = 8135;
    static constexpr std::uint32_t kIndirectCluster = 8;
    static constexpr std::uint32_t kFirstFatCluster = 9;
    static constexpr std::uint32_t kMarker = 0xCAFEBAD1u;
    static constexpr std::uint32_t kPayloadSize = 81920;

    static constexpr std::uint16_t kModeDirectory = 0x8427;
    static constexpr std::uint16_t kModeFile = 0x8497;

    // One save written by addGame.
    struct Save {
        int record = 0;         // position in the save index, 0-3
        int file = 0;           // data file number, 0-4
        int number = 1;         // save number
        int extra = 0;
        float seconds = 0.0f;
        std::string label;      // at most 8 bytes are stored
        Stamp modified{};       // the data file's modification stamp
    };

    // A freshly formatted, empty card. Clusters are handed out `stride` apart (wrapping round
    // the allocatable area): the default scatters every chain over the whole card, a stride
    // of 1 packs everything at its start (compact fuzz seeds).
    explicit CardImage(std::uint32_t stride = 97);

    // A card timestamp: second, minute, hour, day, month, year.
    static Stamp stamp(int year, int month, int day, int hour, int minute, int second);

    // Creates a directory in the root; returns false when the name exists.
    bool addDirectory(const std::string &name, const Stamp &modified = {});
    // Creates a file in the root or in a directory of the root ("DIR/name").
    bool addFile(const std::string &path, const std::vector<std::uint8_t> &content, const Stamp &modified = {});
    // The game's directory `name` with the save index `name` and one dataN.bin per save;
    // index records without a save are empty (file number -1).
    void addGame(const std::string &name, const std::vector<Save> &saves);
    // The 81,920-byte content of a save data file: marker, label and a pattern from `seed`.
    static std::vector<std::uint8_t> payload(const std::string &label, int seed);

    // Writes bytes into a file's content along its cluster chain.
    void patchFile(const std::string &path, std::uint32_t offset, const std::vector<std::uint8_t> &bytes);
    // Writes one record of a save index as raw fields.
    void setIndexRecord(const std::string &game, int record, std::int32_t file, std::uint32_t marker,
                        float seconds, std::int16_t number, std::uint8_t extra);

    // Fills every byte that no part of the card file system uses (the rest of the superblock's
    // cluster, the reserved clusters before the indirect FAT, the clusters no file holds) with a
    // pattern from `seed`: cards that read alike and still differ almost all through.
    void fillFree(std::uint8_t seed);

    // Damage and inspection.
    std::vector<std::uint32_t> clusters(const std::string &path) const;   // the entry's chain
    std::uint32_t fat(std::uint32_t cluster) const;
    void setFat(std::uint32_t cluster, std::uint32_t value);
    void setEntryMode(const std::string &path, std::uint16_t mode);
    void setEntryLength(const std::string &path, std::uint32_t length);
    void setEntryName(const std::string &path, const std::string &name);
    void setEntryCluster(const std::string &path, std::uint32_t cluster);
    void setRootLength(std::uint32_t length);                             // the root's "." count
    // A byte field of the superblock (or any place of the plain card).
    void poke16(std::size_t offset, std::uint16_t value);
    void poke32(std::size_t offset, std::uint32_t value);
    void pokeBytes(std::size_t offset, const std::string &bytes);

    // The card as 8,388,608 bytes, or 8,650,752 bytes with spare areas filled with ECC.
    std::vector<std::uint8_t> image(bool spareAreas) const;
    bool save(const std::string &path, bool spareAreas) const;
    const std::vector<std::uint8_t> &plain() const { return m_data; }

    // The ECC of one 512-byte page as the 16 bytes of its spare area.
    static std::array<std::uint8_t, 16> pageEcc(const std::uint8_t *page);

private:
    struct Located {
        std::uint32_t directoryCluster = 0;   // first cluster of the directory holding the entry
        std::uint32_t index = 0;              // position of the entry in that directory
        std::size_t offset = 0;               // byte offset of the entry in the plain card
    };

    std::uint32_t allocate();
    std::size_t fatOffset(std::uint32_t cluster) const;
    std::size_t clusterOffset(std::uint32_t cluster) const;
    std::vector<std::uint32_t> chainFrom(std::uint32_t first) const;
    std::size_t entryOffset(std::uint32_t directoryCluster, std::uint32_t index) const;
    std::uint32_t directoryCount(std::uint32_t directoryCluster) const;
    bool find(const std::string &path, Located &out) const;
    Located locate(const std::string &path) const;
    // Appends an entry to a directory, growing its chain; returns the new entry's offset.
    std::size_t appendEntry(std::uint32_t directoryCluster, std::size_t parentDotOffset);
    void writeEntry(std::size_t offset, std::uint16_t mode, std::uint32_t length, std::uint32_t cluster,
                    std::uint32_t parentIndex, const Stamp &modified, const std::string &name);
    std::uint32_t u32(std::size_t offset) const;

    std::vector<std::uint8_t> m_data;
    std::vector<bool> m_used;
    std::uint32_t m_probe = 0;
    std::uint32_t m_stride = 97;
};

// Writes the fuzz seed corpus: real card images from the test card builder, in the fuzz
// target's input form (a layout byte, then the image without its trailing erased bytes).
// Usage: make_card_corpus <folder>
#include "card_image.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

bool writeSeed(const std::filesystem::path &path, const CardImage &card, bool spare)
{
    // Whole pages up to the last one that is not erased; the target fills in the rest.
    const std::vector<std::uint8_t> &plain = card.plain();
    std::size_t pages = plain.size() / 512;
    while (pages > 0) {
        const std::uint8_t *page = plain.data() + (pages - 1) * 512;
        if (std::any_of(page, page + 512, [](std::uint8_t b) { return b != 0xFF; }))
            break;
        --pages;
    }
    std::vector<std::uint8_t> image = card.image(spare);
    const std::size_t end = pages * (spare ? 528 : 512);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const char layout = spare ? 1 : 0;
    out.write(&layout, 1);
    out.write(reinterpret_cast<const char *>(image.data()), std::streamsize(end));
    out.close();
    return bool(out);
}

CardImage::Save save(int record, int file, int number, float seconds, const char *label)
{
    CardImage::Save s;
    s.record = record;
    s.file = file;
    s.number = number;
    s.seconds = seconds;
    s.label = label;
    s.modified = CardImage::stamp(2024, 5, 1, 18, 15, 0);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_card_corpus <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::string game = "BASCUS-90421KALD";

    // Packed at the start of the card (stride 1) and interleaved (stride 2), so chains both
    // run straight and jump.
    CardImage full(1);
    full.addDirectory("BESLES-OTHER");
    full.addFile("BESLES-OTHER/icon.sys", std::vector<std::uint8_t>(964, 0x11));
    full.addGame(game, {save(0, 2, 7, 3723.5f, "Altar"), save(1, 0, 12, 60.0f, "Forest"),
                        save(2, 1, 3, 0.0f, "Gate"), save(3, 4, 99, 1e9f, "ABCDEFGH")});
    CardImage two(2);
    two.addGame(game, {save(1, 3, 5, 12.0f, "Cave"), save(3, 0, 1, 1.5f, "")});
    CardImage none(1);
    none.addDirectory("BESLES-OTHER");
    none.addGame("BASCUS-OTHER", {});
    CardImage blank;

    const bool ok = writeSeed(folder / "full-plain", full, false) && writeSeed(folder / "full-spare", full, true)
        && writeSeed(folder / "two-spare", two, true) && writeSeed(folder / "two-plain", two, false)
        && writeSeed(folder / "none-plain", none, false) && writeSeed(folder / "blank-spare", blank, true);
    if (!ok) {
        std::cerr << "cannot write the corpus in " << folder << "\n";
        return 1;
    }
    return 0;
}

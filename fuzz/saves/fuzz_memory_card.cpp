// libFuzzer target: whole card images through the reader. Any input must end in a list of
// slots or in the reader's runtime_error, never in a crash, an out-of-bounds access,
// undefined behaviour, a leak or a hang.
//
// Input: one layout byte (bit 0 set: pages with spare areas) and then the start of the image;
// the rest of the image is erased flash (0xFF). Cards are 8 MB, and mutating whole 8 MB inputs
// runs a few executions a second, while the file system's structures sit in the first part of
// a card: this keeps inputs small and every execution still reads a complete image.
#include "memory_card.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool spare = data[0] & 1;
    std::vector<std::uint8_t> image(spare ? kal_native_saves::kCardSizeWithSpare : kal_native_saves::kCardSize, 0xFF);
    std::memcpy(image.data(), data + 1, std::min(size - 1, image.size()));
    try {
        const kal_native_saves::Card card(std::move(image));
        for (const kal_native_saves::Slot &slot : card.entries("BASCUS-90421KALD"))
            (void)kal_native_saves::localTime(slot.modified);
    } catch (const std::runtime_error &) {
    }
    if (size >= 9) {
        kal_native_saves::Timestamp stamp;
        std::memcpy(stamp.data(), data + 1, stamp.size());
        (void)kal_native_saves::localTime(stamp);
    }
    return 0;
}

// kal-card-image <card.ps2> <directory> <record>:<number>:<seconds>:<label>...
// Writes a formatted 8 MB card (with spare areas) holding the game directory <directory> with
// one save per argument: its index record (0-3), save number, play time and label.
#include "card_image.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kal-card-image <card.ps2> <directory> <record>:<number>:<seconds>:<label>...\n");
        return 2;
    }
    std::vector<CardImage::Save> saves;
    for (int i = 3; i < argc; ++i) {
        std::stringstream campos(argv[i]);
        std::string record, number, seconds, label;
        if (!std::getline(campos, record, ':') || !std::getline(campos, number, ':')
            || !std::getline(campos, seconds, ':')) {
            std::fprintf(stderr, "bad save: %s\n", argv[i]);
            return 2;
        }
        std::getline(campos, label);
        CardImage::Save s;
        s.record = std::atoi(record.c_str());
        s.file = int(saves.size());
        s.number = std::atoi(number.c_str());
        s.seconds = float(std::atof(seconds.c_str()));
        s.label = label;
        s.modified = CardImage::stamp(2026, 12, 10 + int(saves.size()), 20, 15, 0);
        saves.push_back(s);
    }
    CardImage tarjeta;
    tarjeta.addGame(argv[2], saves);
    return tarjeta.save(argv[1], true) ? 0 : 1;
}

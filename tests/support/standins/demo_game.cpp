// kal-demo-game: the demo checkout's stand-in for the game's runner, with a small window so a
// newcomer sees a play happen. Started like the runner (one argument, the game executable's
// path; the whole configuration in the environment), it shows the controls and graphics
// settings it received and acts like the game where the launcher can see it:
//
//   X, V, L   change a setting as the game's in-game (F1) menu does (FXAA on/off, vertical
//             sync on/off, frame limit 0/30/60/120), written as the next numbered change file
//             "<n>.json" in $KAL_MENU_SETTINGS (a temporary file renamed over the target)
//   S         save: a copy of the memory card $KAL_MC0 into the saves folder $KAL_SAVES_DIR, as
//             a folder "yyyyMMdd-HHmmss" with "Mcd001.ps2" and "save.json" of origin "F1"
//   Escape    end (exit code 0); closing the window ends it too
//
// Each action is also written to standard output as "[demo-game] ..." lines. The text on the
// window uses a small built-in 5 x 7 pixel font, so nothing but SDL2 is needed.
#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// 5 x 7 glyphs, one string of seven rows of five cells per character ('#' lit).
struct Glyph
{
    char c;
    const char *rows;
};

const Glyph kFont[] = {
    {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
    {'C', ".###.#...##....#....#....#...#.###."}, {'D', "####.#...##...##...##...##...#####."},
    {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
    {'G', ".###.#...##....#.####...##...#.####"}, {'H', "#...##...##...#######...##...##...#"},
    {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....#.#..#..##.."},
    {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
    {'M', "#...###.###.#.##...##...##...##...#"}, {'N', "#...###..##.#.##..###...##...##...#"},
    {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
    {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
    {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
    {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
    {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
    {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
    {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "#####...#...#.....#.....##...#.###."},
    {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
    {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
    {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
    {':', "......##...##........##...##......."}, {'.', "..........................##...##.."},
    {',', ".....................##...##...#..."}, {'-', "...............###................."},
    {'+', ".......#....#..#####..#....#......."}, {'/', ".....#...#...#...#...#............."},
    {'(', "...#...#...#....#....#.....#.....#."}, {')', ".#.....#.....#....#....#...#...#..."},
    {'=', "..........#####.....#####.........."}, {'_', "..............................#####"},
    {'[', ".###..#....#....#....#....#....###."}, {']', ".###....#....#....#....#....#..###."},
    {'"', ".#.#..#.#..#.#....................."}, {'\'', "..#....#....#......................"},
    {'!', "..#....#....#....#....#.........#.."}, {'?', ".###.#...#....#...#...#.........#.."},
    {'<', "...#...#...#...#.....#.....#.....#."}, {'>', ".#.....#.....#.....#...#...#...#..."},
    {'%', "##...##..#...#...#...#...#..##...##"}, {'#', ".#.#..#.#.#####.#.#.#####.#.#..#.#."},
    {'*', ".......#.#..#..#####..#..#.#......."}, {'@', ".###.#...#....#.##.##.#.##.#.#.###."},
};

const char *glyphRows(char c)
{
    c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph &g : kFont)
        if (g.c == c)
            return g.rows;
    return nullptr;
}

// Draws `text` with its top-left corner at (x, y), `scale` screen pixels per font cell.
void drawText(SDL_Renderer *renderer, int x, int y, int scale, const std::string &text, SDL_Color colour)
{
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
    for (char c : text) {
        if (const char *rows = glyphRows(c)) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (rows[row * 5 + col] == '#') {
                        const SDL_Rect cell{x + col * scale, y + row * scale, scale, scale};
                        SDL_RenderFillRect(renderer, &cell);
                    }
        }
        x += 6 * scale;
    }
}

std::string env(const char *name, const char *fallback = "-")
{
    const char *value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

bool envOn(const char *name)
{
    return env(name, "0") == "1";
}

void say(const std::string &line)
{
    std::printf("[demo-game] %s\n", line.c_str());
    std::fflush(stdout);
}

// The keys bound to one action in a key map JSON text ("cross":[32,...]), as GLFW codes.
std::string boundKeys(const std::string &map, const std::string &action)
{
    const std::string key = "\"" + action + "\"";
    const size_t at = map.find(key);
    if (at == std::string::npos)
        return "-";
    const size_t open = map.find('[', at);
    const size_t close = map.find(']', open);
    if (open == std::string::npos || close == std::string::npos)
        return "-";
    std::string codes = map.substr(open + 1, close - open - 1);
    return codes.empty() ? "NONE" : codes;
}

bool writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

struct Game
{
    std::string menuFolder = env("KAL_MENU_SETTINGS", "");
    std::string savesFolder = env("KAL_SAVES_DIR", "");
    std::string card = env("KAL_MC0", "");
    unsigned nextChange = 1;
    bool fxaa = envOn("VELKARN_FXAA");
    bool vsync = envOn("VELKARN_VSYNC");
    int frameLimit = std::atoi(env("VELKARN_VENTANA_FPS", "0").c_str());
    std::string lastAction = "NOTHING YET";

    // One change of the in-game menu: the next numbered file, written whole, then renamed in.
    void menuChange(const std::string &json)
    {
        if (menuFolder.empty()) {
            lastAction = "NO MENU FOLDER";
            return;
        }
        std::string target;
        do
            target = menuFolder + "/" + std::to_string(nextChange++) + ".json";
        while (::access(target.c_str(), F_OK) == 0);
        const std::string temporary = menuFolder + "/.demo-change.tmp";
        if (!writeFile(temporary, json) || std::rename(temporary.c_str(), target.c_str()) != 0) {
            lastAction = "MENU CHANGE FAILED";
            return;
        }
        say("menu " + target + " " + json);
        lastAction = "MENU: " + json;
    }

    // A save copy of origin "F1" in the saves folder.
    void save()
    {
        std::ifstream in(card, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string content = bytes.str();
        if (savesFolder.empty() || !in || content.empty()) {
            lastAction = "NO CARD OR SAVES FOLDER";
            say("save refused: card \"" + card + "\", saves folder \"" + savesFolder + "\"");
            return;
        }
        ::mkdir(savesFolder.c_str(), 0755);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        char shown[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S", &local);
        std::string folder = savesFolder + "/" + stamp;
        for (int n = 2; ::access(folder.c_str(), F_OK) == 0; ++n)
            folder = savesFolder + "/" + stamp + "-" + std::to_string(n);
        const std::string json = std::string("{\n    \"bytes\": ") + std::to_string(content.size())
            + ",\n    \"card\": \"Mcd001.ps2\",\n    \"label\": \"Demo save\",\n    \"source\": \"F1\",\n"
              "    \"time\": \"" + shown + "\"\n}\n";
        if (::mkdir(folder.c_str(), 0755) != 0 || !writeFile(folder + "/Mcd001.ps2", content)
            || !writeFile(folder + "/save.json", json)) {
            lastAction = "SAVE FAILED";
            return;
        }
        say("saved " + folder);
        lastAction = "SAVED " + folder.substr(folder.rfind('/') + 1);
    }
};

void draw(SDL_Renderer *renderer, const Game &game, Uint32 ticks)
{
    SDL_SetRenderDrawColor(renderer, 16, 18, 23, 255);
    SDL_RenderClear(renderer);
    // A moving crimson bar, so the window is plainly alive.
    const int w = 640;
    const int x = int((ticks / 8) % Uint32(w + 120)) - 120;
    SDL_SetRenderDrawColor(renderer, 0xE0, 0x35, 0x2A, 255);
    const SDL_Rect bar{x, 452, 120, 8};
    SDL_RenderFillRect(renderer, &bar);

    const SDL_Color title{0xE0, 0x35, 0x2A, 255};
    const SDL_Color text{220, 222, 228, 255};
    const SDL_Color soft{140, 146, 160, 255};
    drawText(renderer, 24, 20, 4, "KALDRITH DEMO GAME", title);
    drawText(renderer, 24, 60, 2, "A STAND-IN FOR THE REAL GAME", soft);

    const std::string teclas = env("VELKARN_TECLAS", "");
    const std::string mando = env("VELKARN_MANDO", "");
    std::vector<std::string> lines{
        "CONTROLS",
        "  KEYS CROSS: " + boundKeys(teclas, "cross") + "  START: " + boundKeys(teclas, "start"),
        "  PAD CROSS: " + boundKeys(mando, "cross") + "  START: " + boundKeys(mando, "start"),
        "GRAPHICS",
        "  " + env("VELKARN_ANCHO") + "X" + env("VELKARN_ALTO") + " " + env("VELKARN_PANTALLA") + " ASPECT "
            + env("VELKARN_ASPECTO") + " SCALE " + env("VE2R_GS_HW_SCALE"),
        "  FXAA " + std::string(game.fxaa ? "ON" : "OFF") + "  VSYNC " + (game.vsync ? "ON" : "OFF")
            + "  FPS LIMIT " + std::to_string(game.frameLimit),
        "  FILTER " + env("KAL_SCALER") + " " + env("KAL_SHARPEN") + "  ANISO " + env("KAL_ANISO", "1"),
        "LANGUAGE " + env("VELKARN_IDIOMA") + "  VOLUME " + env("KAL_AUDIO_VOLUME"),
        "",
        "X FXAA  V VSYNC  L FPS LIMIT  S SAVE  ESC QUIT",
        "LAST: " + game.lastAction,
    };
    int y = 100;
    for (const std::string &line : lines) {
        const bool heading = line == "CONTROLS" || line == "GRAPHICS";
        drawText(renderer, 24, y, 2, line.substr(0, 50), heading ? title : text);
        y += 28;
    }
    SDL_RenderPresent(renderer);
}

} // namespace

int main(int argc, char *argv[])
{
    say(std::string("running ") + (argc > 1 ? argv[1] : ""));
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        say(std::string("no window: ") + SDL_GetError());
        return 1;
    }
    SDL_Window *window = SDL_CreateWindow(env("VELKARN_TITULO", "Kaldrith").c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 640, 480, 0);
    SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        say(std::string("no window: ") + SDL_GetError());
        SDL_Quit();
        return 1;
    }
    say("window shown");

    Game game;
    bool running = true;
    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                running = false;
            } else if (event.type == SDL_KEYDOWN && !event.key.repeat) {
                switch (event.key.keysym.sym) {
                case SDLK_ESCAPE:
                    running = false;
                    break;
                case SDLK_x:
                    game.fxaa = !game.fxaa;
                    game.menuChange(std::string("{\"fxaa\":") + (game.fxaa ? "true" : "false") + "}");
                    break;
                case SDLK_v:
                    game.vsync = !game.vsync;
                    game.menuChange(std::string("{\"vsync\":") + (game.vsync ? "true" : "false") + "}");
                    break;
                case SDLK_l:
                    game.frameLimit = game.frameLimit == 0 ? 30 : game.frameLimit == 30 ? 60
                                    : game.frameLimit == 60 ? 120 : 0;
                    game.menuChange("{\"fpsLimite\":" + std::to_string(game.frameLimit) + "}");
                    break;
                case SDLK_s:
                    game.save();
                    break;
                default:
                    break;
                }
            }
        }
        draw(renderer, game, SDL_GetTicks());
        SDL_Delay(33);
    }
    say("ended");
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

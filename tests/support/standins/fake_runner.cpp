// kal-fake-runner: a stand-in for the game's runner (ps2EntryRunner), driven by a script.
//
// It is started like the runner: one argument, the game executable's path, and the whole
// configuration in the environment. The script comes from the file named by FAKE_RUNNER_SCRIPT,
// or else from the text of FAKE_RUNNER_COMMANDS (lines separated by line feeds). Without either
// it prints "[fake-runner] running <argument>" and exits with code 0.
//
// One command per line; blank lines and lines starting with "#" are skipped. <text> is the rest
// of the line, with the escapes \n \r \t \\ and \xHH.
//
//   print <text>           write the text and a line feed
//   printn <text>          write the text without a line feed
//   eprint <text>          write the text and a line feed to standard error
//   repeat <n> <text>      write the line n times
//   pace <ms>              from now on, sleep this long after every print/printn/repeat line
//   fill <n> <char>        write n copies of one character, without a line feed
//   flood <mb> <mb/s>      write mb megabytes (1,000,000 bytes, then up to the end of the line) of
//                          realistic runner output in 4 KiB blocks, as a program whose standard
//                          output is a pipe writes them: per 40 lines, 31 plain lines, 5 warning
//                          lines and 4 tagged status lines ([kal-perf], [kal-frame], [kal-queue],
//                          [audio-stats]); mb/s 0 means as fast as possible
//   cat <path>             copy a file's bytes to standard output
//   sleep <ms>             sleep
//   env <NAME>             write "NAME=<value>" or "NAME unset"
//   args                   write "arg <i>: <argument>" for every argument
//   menu <name> <text>     write the text as the file <name> in $KAL_MENU_SETTINGS, atomically
//                          (a temporary file renamed over the target), as the game writes a change
//   load [timeout-ms]      wait up to timeout-ms (default 0) for $KAL_MENU_SETTINGS/load.request;
//                          when it appears, write "load.request <content, trimmed>" and delete it,
//                          else write "load.request absent"
//   card-poke <offset> <text>
//                          write the text's bytes into the card $KAL_MC0 at that byte, in place,
//                          as the game writes its card (the card breaks where a test pokes it)
//   card-copy <source>     add a copy of the card $KAL_MC0 to $KAL_SAVES_DIR as the game does
//                          after a save point: a folder named by the local time (yyyyMMdd-HHmmss,
//                          then -2, -3, … when taken) with Mcd001.ps2 and a save.json whose
//                          "source" is <source>
//   ignore-term            ignore SIGTERM from now on
//   term-exit <code>       on SIGTERM, exit normally with this code
//   forever                sleep until a signal ends the program
//   crash <signal>         die by a signal: SEGV, ABRT, BUS, FPE, ILL, KILL, TERM or a number
//   exit <code>            exit with this code (the end of the script exits with 0)
//
// An unknown command or a bad argument writes "[fake-runner] bad command: <line>" and exits 99.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int paceMs = 0;
volatile sig_atomic_t termExitCode = 0;

void writeAll(const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            std::_Exit(98); // the reader went away
        }
        data += written;
        size -= size_t(written);
    }
}

void writeText(const std::string &text)
{
    writeAll(text.data(), text.size());
}

void sleepMs(long ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string unescape(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case 'x':
            if (i + 2 < text.size()) {
                out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            }
            break;
        default: out += '\\'; out += next; break;
        }
    }
    return out;
}

bool toLong(const std::string &text, long *value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    *value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

// Realistic runner output, one line at a time, in a fixed cycle of 40 lines: four tagged status
// lines, five warning lines and 31 plain lines.
std::string floodLine(unsigned long n)
{
    char line[256];
    switch (n % 40) {
    case 0:
        std::snprintf(line, sizeof line,
                      "[kal-perf] guest_flip_hz=%.1f window=5 ee_ms=%.2f vu_ms=%.2f gs_ms=%.2f\n",
                      55.0 + double(n % 50) / 10.0, 3.0 + double(n % 7) / 10.0,
                      1.0 + double(n % 5) / 10.0, 2.0 + double(n % 9) / 10.0);
        break;
    case 10:
        std::snprintf(line, sizeof line,
                      "[kal-frame] window=5 max_ms=%.1f over_100=%lu p95_ms<=%.1f\n",
                      16.0 + double(n % 90), (n % 97 == 1) ? 1ul : 0ul, 16.6 + double(n % 4));
        break;
    case 20:
        std::snprintf(line, sizeof line,
                      "[kal-queue] queue=%lu waits=%lu wait_ms=%.2f max_ms=%.2f queued_peak=%lu "
                      "level=3-7\n",
                      1 + n % 2, n % 13, double(n % 31) / 7.0, double(n % 11) / 3.0, n % 17);
        break;
    case 30:
        std::snprintf(line, sizeof line,
                      "[audio-stats] missing=%lu dropped=0 requested=48000\n", (n % 61 == 3) ? 128ul : 0ul);
        break;
    case 7:
    case 17:
    case 27:
        std::snprintf(line, sizeof line,
                      "[iop] SPU2 voice %lu buffer underrun at cycle %lu, padding with silence\n",
                      n % 24, n * 7919);
        break;
    case 13:
    case 33:
        std::snprintf(line, sizeof line,
                      "[ee] syscall 0x%04lx failed: unsupported argument block at 0x%08lx\n",
                      n % 0x80, 0x00100000ul + (n * 64) % 0x1000000);
        break;
    case 37:
        std::snprintf(line, sizeof line, "[gs] texture cache: %lu hits, %lu misses, %lu KiB uploaded\n",
                      n % 977, n % 31, (n * 13) % 4096);
        break;
    default:
        std::snprintf(line, sizeof line,
                      "[ee] dispatch block 0x%08lx -> native thunk %lu (%lu instructions, %.2f us)\n",
                      0x00100000ul + (n * 4096) % 0x1000000, n % 5000, 8 + n % 120,
                      double(n % 1000) / 100.0);
        break;
    }
    return line;
}

void flood(long megabytes, long rate)
{
    const unsigned long long total = (unsigned long long)megabytes * 1000000ull;
    const auto begin = std::chrono::steady_clock::now();
    std::string block;
    block.reserve(4096 + 256);
    unsigned long long sent = 0;
    unsigned long n = 0;
    while (sent < total || !block.empty()) {
        if (sent < total) {
            while (block.size() < 4096)
                block += floodLine(n++);
        }
        // The last block runs to the end of its line, so the output ends with a line feed.
        size_t size = std::min<size_t>(4096, block.size());
        if (sent + size >= total) {
            const size_t feed = block.find('\n', total > sent ? size_t(total - sent) - 1 : 0);
            size = feed == std::string::npos ? block.size() : feed + 1;
            block.resize(size);
        }
        writeAll(block.data(), size);
        block.erase(0, size);
        sent += size;
        if (rate > 0) {
            const auto due = begin + std::chrono::microseconds((long long)(sent / (double(rate) * 1e6) * 1e6));
            std::this_thread::sleep_until(due);
        }
    }
}

void catFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        writeText("[fake-runner] cannot open " + path + "\n");
        return;
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        writeAll(buffer.data(), size_t(count));
    }
    ::close(fd);
}

std::string menuFolder()
{
    const char *folder = std::getenv("KAL_MENU_SETTINGS");
    return folder ? folder : "";
}

bool writeMenuFile(const std::string &name, const std::string &content)
{
    const std::string folder = menuFolder();
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos || name == "."
        || name == "..")
        return false;
    const std::string target = folder + "/" + name;
    const std::string temporary = folder + "/." + name + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), target.c_str()) == 0;
}

void consumeLoad(long timeoutMs)
{
    const std::string path = menuFolder() + "/load.request";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::stringstream content;
            content << in.rdbuf();
            in.close();
            std::string text = content.str();
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
                text.pop_back();
            std::remove(path.c_str());
            writeText("load.request " + text + "\n");
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        sleepMs(20);
    }
    writeText("load.request absent\n");
}

bool pokeCard(long offset, const std::string &bytes)
{
    const char *card = std::getenv("KAL_MC0");
    if (!card || offset < 0)
        return false;
    const int fd = ::open(card, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)) == ssize_t(bytes.size());
    ::close(fd);
    return ok;
}

bool copyCard(const std::string &source)
{
    const char *card = std::getenv("KAL_MC0");
    const char *saves = std::getenv("KAL_SAVES_DIR");
    if (!card || !saves || !*saves)
        return false;
    std::ifstream in(card, std::ios::binary);
    if (!in)
        return false;
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char base[32], stamp[32];
    std::strftime(base, sizeof base, "%Y%m%d-%H%M%S", &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string folder = std::string(saves) + "/" + base;
    for (int n = 2; ::mkdir(folder.c_str(), 0755) != 0; ++n) {
        if (errno != EEXIST)
            return false;
        folder = std::string(saves) + "/" + base + "-" + std::to_string(n);
    }
    const std::string content = bytes.str();
    std::ofstream out(folder + "/Mcd001.ps2", std::ios::binary);
    out << content;
    std::ofstream json(folder + "/save.json", std::ios::binary);
    json << "{\"label\": \"\", \"time\": \"" << stamp << "\", \"source\": \"" << source
         << "\", \"card\": \"Mcd001.ps2\", \"bytes\": " << content.size() << "}\n";
    return bool(out) && bool(json);
}

int signalNumber(const std::string &name)
{
    if (name == "SEGV") return SIGSEGV;
    if (name == "ABRT") return SIGABRT;
    if (name == "BUS") return SIGBUS;
    if (name == "FPE") return SIGFPE;
    if (name == "ILL") return SIGILL;
    if (name == "KILL") return SIGKILL;
    if (name == "TERM") return SIGTERM;
    long number = 0;
    return toLong(name, &number) && number > 0 && number < 65 ? int(number) : 0;
}

void onTerm(int)
{
    std::_Exit(int(termExitCode));
}

[[noreturn]] void bad(const std::string &line)
{
    writeText("[fake-runner] bad command: " + line + "\n");
    std::_Exit(99);
}

void printLine(const std::string &text)
{
    writeText(text);
    sleepMs(paceMs);
}

// Runs one command of the script.
void execute(const std::string &raw)
{
    std::string line = raw;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#')
        return;
    line = line.substr(start);
    const size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    const size_t restSpace = rest.find(' ');
    const std::string first = rest.substr(0, restSpace);
    const std::string second = restSpace == std::string::npos ? std::string() : rest.substr(restSpace + 1);
    long number = 0;
    long other = 0;

    if (command == "print") {
        printLine(unescape(rest) + "\n");
    } else if (command == "printn") {
        printLine(unescape(rest));
    } else if (command == "eprint") {
        const std::string text = unescape(rest) + "\n";
        if (::write(STDERR_FILENO, text.data(), text.size()) < 0)
            std::exit(98);
        sleepMs(paceMs);
    } else if (command == "repeat") {
        if (!toLong(first, &number) || number < 0)
            bad(line);
        const std::string text = unescape(second) + "\n";
        for (long i = 0; i < number; ++i)
            printLine(text);
    } else if (command == "pace") {
        if (!toLong(first, &number) || number < 0)
            bad(line);
        paceMs = int(number);
    } else if (command == "fill") {
        if (!toLong(first, &number) || number < 0 || second.empty())
            bad(line);
        const std::string chunk(size_t(std::min(number, 65536L)), unescape(second)[0]);
        for (long left = number; left > 0; left -= long(chunk.size()))
            writeAll(chunk.data(), size_t(std::min<long>(left, long(chunk.size()))));
    } else if (command == "flood") {
        if (!toLong(first, &number) || !toLong(second, &other) || number < 0 || other < 0)
            bad(line);
        flood(number, other);
    } else if (command == "cat") {
        catFile(rest);
    } else if (command == "sleep") {
        if (!toLong(first, &number))
            bad(line);
        sleepMs(number);
    } else if (command == "env") {
        const char *value = std::getenv(rest.c_str());
        writeText(value ? rest + "=" + value + "\n" : rest + " unset\n");
    } else if (command == "menu") {
        if (!writeMenuFile(first, unescape(second)))
            writeText("[fake-runner] cannot write menu file " + first + "\n");
    } else if (command == "load") {
        if (!first.empty() && !toLong(first, &number))
            bad(line);
        consumeLoad(first.empty() ? 0 : number);
    } else if (command == "card-poke") {
        if (!toLong(first, &number) || second.empty() || !pokeCard(number, unescape(second)))
            bad(line);
    } else if (command == "card-copy") {
        if (rest.empty() || !copyCard(rest))
            bad(line);
    } else if (command == "ignore-term") {
        std::signal(SIGTERM, SIG_IGN);
    } else if (command == "term-exit") {
        if (!toLong(first, &number))
            bad(line);
        termExitCode = sig_atomic_t(number);
        std::signal(SIGTERM, onTerm);
    } else if (command == "forever") {
        for (;;)
            pause();
    } else if (command == "crash") {
        const int signal = signalNumber(first);
        if (signal == 0)
            bad(line);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        std::_Exit(97); // a signal that does not end the program
    } else if (command == "exit") {
        if (!toLong(first, &number))
            bad(line);
        std::_Exit(int(number));
    } else {
        bad(line);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    std::string script;
    if (const char *file = std::getenv("FAKE_RUNNER_SCRIPT"); file && *file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stdout, "[fake-runner] cannot read script %s\n", file);
            return 99;
        }
        std::stringstream content;
        content << in.rdbuf();
        script = content.str();
    } else if (const char *commands = std::getenv("FAKE_RUNNER_COMMANDS")) {
        script = commands;
    } else {
        writeText(std::string("[fake-runner] running ") + (argc > 1 ? argv[1] : "") + "\n");
        return 0;
    }

    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("args", 0) == 0 && line.find_first_not_of(" \t\r", 4) == std::string::npos) {
            for (int i = 1; i < argc; ++i)
                writeText("arg " + std::to_string(i) + ": " + argv[i] + "\n");
            continue;
        }
        execute(line);
    }
    return 0;
}

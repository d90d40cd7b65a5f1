// quarvo-sign: stands in for the radar speed sign. Makes up a survey dump and writes it to a file,
// to standard output, or down a serial line at the sign's pace.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "tools/dump_generator.h"
#if QUARVO_SIGN_LINE
#include "tools/sign_line.h"
#endif

namespace {

using quarvo::sign::DumpOptions;

constexpr std::string_view usage = R"(Usage: quarvo-sign [OPTION]...
Makes up a survey dump as the radar speed sign sends it, and writes it to a file, to standard
output, or down a serial line at the sign's pace.

The dump:
  --seed N                 the same seed gives the same dump (default 1)
  --records N              number of vehicle records (default 100)
  --location CODE          location code, 5 digits (default 12345)
  --date MM/DD/YY          survey start date (default 06/09/01)
  --time HH:MM             survey start time, 24-hour clock (default 14:05)
  --posted SSS             posted speed, 3 digits (default 035)
  --cutoff SSS             high speed cutoff, 3 digits (default 040)
  --alarm SSS              high speed alarm, 3 digits (default 045)
  --records-per-line N     a line break after every N records, 0 for none (default 4)
  --mean-gap SECONDS       average seconds between vehicles (default 15)

Where it goes (standard output when none is given):
  --out FILE               write the dump to FILE
  --device PATH            send it to a serial device or pseudo-terminal (set raw 9600 8N1)
  --pty                    open a pseudo-terminal pair, print the name of the end to read from
                           (e.g. /dev/pts/7) on standard output, and send the dump on the other
  --baud N                 pace of sending, 10 bits a character; 0 sends as fast as the reader
                           takes it (default 9600)
  --wait SECONDS           wait this long before sending instead of waiting for Enter (--pty)
                           or sending at once (--device)
  --hold SECONDS           keep the pseudo-terminal open this long after sending; by default
                           until Enter, or 3 seconds with --wait
  --help                   show this text
)";

struct Command {
    DumpOptions dump;
    std::optional<std::string> out;
    std::optional<std::string> device;
    bool pty = false;
    unsigned baud = 9600;
    std::optional<double> wait;
    std::optional<double> hold;
    bool help = false;
};

template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> seconds(std::string_view text) {
    auto value = number<double>(text);
    if (!value || *value < 0) return std::nullopt;
    return value;
}

// Splits "a<sep>b<sep>c" into exactly `count` pieces.
std::optional<std::vector<std::string>> pieces(std::string_view text, char sep, std::size_t count) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        std::size_t at = text.find(sep, from);
        out.emplace_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    if (out.size() != count) return std::nullopt;
    return out;
}

constexpr std::string_view value_options[] = {"--seed",     "--records",  "--records-per-line",
                                              "--mean-gap", "--location", "--date",
                                              "--time",     "--posted",   "--cutoff",
                                              "--alarm",    "--out",      "--device",
                                              "--baud",     "--wait",     "--hold"};

// The parsed command, or the message for a command line that cannot be followed.
quarvo::Result<Command, std::string> parse(int argc, char** argv) {
    Command c;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help") {
            c.help = true;
            continue;
        }
        if (option == "--pty") {
            c.pty = true;
            continue;
        }
        if (std::find(std::begin(value_options), std::end(value_options), option) ==
            std::end(value_options))
            return quarvo::fail("Unknown option " + std::string(option) + ".");
        if (i + 1 >= argc) return quarvo::fail("Option " + std::string(option) + " needs a value.");
        const std::string_view value = argv[++i];
        const auto bad = [&](std::string_view wanted) {
            return quarvo::fail("Option " + std::string(option) + " needs " + std::string(wanted) +
                                ", not \"" + std::string(value) + "\".");
        };
        if (option == "--seed") {
            auto n = number<uint32_t>(value);
            if (!n) return bad("a whole number from 0 to 4294967295");
            c.dump.seed = *n;
        } else if (option == "--records") {
            auto n = number<std::size_t>(value);
            if (!n) return bad("a whole number");
            c.dump.records = *n;
        } else if (option == "--records-per-line") {
            auto n = number<std::size_t>(value);
            if (!n) return bad("a whole number");
            c.dump.records_per_line = *n;
        } else if (option == "--mean-gap") {
            auto n = number<uint32_t>(value);
            if (!n || *n == 0) return bad("a whole number of seconds, at least 1");
            c.dump.mean_gap = *n;
        } else if (option == "--location") {
            c.dump.location_code = value;
        } else if (option == "--date") {
            auto p = pieces(value, '/', 3);
            if (!p) return bad("a date MM/DD/YY");
            c.dump.month = (*p)[0];
            c.dump.day = (*p)[1];
            c.dump.year = (*p)[2];
        } else if (option == "--time") {
            auto p = pieces(value, ':', 2);
            if (!p) return bad("a time HH:MM");
            c.dump.hour = (*p)[0];
            c.dump.minute = (*p)[1];
        } else if (option == "--posted") {
            c.dump.posted_speed = value;
        } else if (option == "--cutoff") {
            c.dump.cutoff = value;
        } else if (option == "--alarm") {
            c.dump.alarm = value;
        } else if (option == "--out") {
            c.out = std::string(value);
        } else if (option == "--device") {
            c.device = std::string(value);
        } else if (option == "--baud") {
            auto n = number<unsigned>(value);
            if (!n) return bad("a whole number of baud, or 0");
            c.baud = *n;
        } else if (option == "--wait") {
            c.wait = seconds(value);
            if (!c.wait) return bad("a number of seconds");
        } else if (option == "--hold") {
            c.hold = seconds(value);
            if (!c.hold) return bad("a number of seconds");
        }
    }
    if (c.pty && c.device)
        return quarvo::fail(std::string("Give either --device or --pty, not both."));
#if !QUARVO_SIGN_LINE
    if (c.pty || c.device)
        return quarvo::fail(std::string(
            "This build cannot send down a serial line (it needs POSIX terminals); write the dump "
            "with --out or to standard output."));
#endif
    std::string problem = quarvo::sign::options_problem(c.dump);
    if (!problem.empty()) return quarvo::fail(std::move(problem));
    return c;
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
        std::cerr << "quarvo-sign: cannot write " << path << "\n";
        return false;
    }
    return true;
}

// The sign's end of a serial line: POSIX only.
#if QUARVO_SIGN_LINE
void wait_for_enter(std::string_view prompt) {
    std::cerr << prompt << std::flush;
    std::string line;
    std::getline(std::cin, line);  // end of input counts as Enter
}

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int send(int fd, const Command& c, const std::string& text) {
    auto sent = quarvo::sign::send_paced(fd, text, c.baud);
    if (!sent) {
        std::cerr << "quarvo-sign: " << sent.error() << "\n";
        return 1;
    }
    std::cerr << "Sent " << text.size() << " characters.\n";
    return 0;
}

#endif

int run(const Command& c, const std::string& text) {
    if (c.out && !write_file(*c.out, text)) return 1;
#if QUARVO_SIGN_LINE
    if (c.device) {
        auto fd = quarvo::sign::open_device(*c.device);
        if (!fd) {
            std::cerr << "quarvo-sign: " << fd.error() << "\n";
            return 1;
        }
        if (c.wait) pause(*c.wait);
        return send(fd->get(), c, text);
    }
    if (c.pty) {
        auto pty = quarvo::sign::open_pseudo_terminal();
        if (!pty) {
            std::cerr << "quarvo-sign: " << pty.error() << "\n";
            return 1;
        }
        std::cout << pty->slave_name << std::endl;
        if (c.wait)
            pause(*c.wait);
        else
            wait_for_enter("Open " + pty->slave_name + " in quarvo, then press Enter to send.\n");
        const int status = send(pty->master.get(), c, text);
        // Closing the master hangs up the line, and a reader may not yet have taken the tail.
        if (c.hold)
            pause(*c.hold);
        else if (c.wait)
            pause(3);
        else
            wait_for_enter("Press Enter to close the line.\n");
        return status;
    }
#endif
    if (!c.out) {
#ifdef _WIN32
        // The dump is bytes: its CR LF must not become CR CR LF on the way out.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        if (!std::cout) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto command = parse(argc, argv);
    if (!command) {
        std::cerr << "quarvo-sign: " << command.error() << "\nTry quarvo-sign --help.\n";
        return 2;
    }
    if (command->help) {
        std::cout << usage;
        return 0;
    }
    auto dump = quarvo::sign::generate_dump(command->dump);
    if (!dump) {
        std::cerr << "quarvo-sign: " << dump.error() << "\n";
        return 2;
    }
    return run(*command, dump->text);
}

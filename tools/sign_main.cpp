// quarvo-sign: stands in for the radar speed sign. Makes up a survey dump and writes it to a file,
// to standard output, or down a serial line at the sign's pace.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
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

#include "dump/text_escapes.h"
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
  --every SECONDS          every vehicle exactly this many seconds after the one before,
                           in place of --mean-gap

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
  --link PATH              with --pty: make PATH a symbolic link to the end to read from, so
                           that quarvo is given the same path for every run; removed at the end
                           (an existing file other than a link is not replaced)
  --repeat N               send N surveys in one run (--pty or --device), each after Enter or
                           --wait, each with the next seed and starting the day after the
                           previous one ended (default 1)
  --stall-timeout SECONDS  give up when the reader has taken nothing for this long (default 10)
  --help                   show this text

Exit status: 0 when sent, 1 when the line failed or the reader stopped taking characters, 2 for
a command line that cannot be followed.
)";

struct Command {
    DumpOptions dump;
    std::optional<std::string> out;
    std::optional<std::string> device;
    bool pty = false;
    unsigned baud = 9600;
    std::optional<double> wait;
    std::optional<double> hold;
    std::optional<std::string> link;
    std::size_t repeat = 1;
    std::chrono::milliseconds stall_limit = quarvo::sign::default_stall_limit;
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
                                              "--baud",     "--wait",     "--hold",
                                              "--link",     "--repeat",   "--stall-timeout",
                                              "--every"};

// The options that take a text as it is.
std::optional<std::string> take_text(Command& c, std::string_view option, std::string_view value) {
    if (option == "--location") {
        c.dump.location_code = value;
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
    } else if (option == "--link") {
        if (value.empty()) return "Option --link needs a path, not \"\".";
        c.link = std::string(value);
    }
    return std::nullopt;
}

// Puts the value of one option into the command; the message when the value does not do.
std::optional<std::string> take_value(Command& c, std::string_view option, std::string_view value) {
    const auto bad = [&](std::string_view wanted) -> std::optional<std::string> {
        return "Option " + std::string(option) + " needs " + std::string(wanted) + ", not \"" +
               std::string(value) + "\".";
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
    } else if (option == "--every") {
        auto n = number<uint32_t>(value);
        if (!n || *n == 0) return bad("a whole number of seconds, at least 1");
        c.dump.every = *n;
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
    } else if (option == "--baud") {
        auto n = number<unsigned>(value);
        if (!n) return bad("a whole number of baud, or 0");
        c.baud = *n;
    } else if (option == "--wait" || option == "--hold") {
        auto limit = seconds(value);
        if (!limit) return bad("a number of seconds");
        (option == "--wait" ? c.wait : c.hold) = limit;
    } else if (option == "--repeat") {
        auto n = number<std::size_t>(value);
        if (!n || *n == 0) return bad("a whole number of surveys, at least 1");
        c.repeat = *n;
    } else if (option == "--stall-timeout") {
        auto limit = seconds(value);
        if (!limit || *limit <= 0) return bad("a number of seconds above 0");
        c.stall_limit =
            std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(*limit));
    } else {
        return take_text(c, option, value);
    }
    return std::nullopt;
}

// The options that cannot go together, and the dump's own settings.
std::optional<std::string> combination_problem(const Command& c) {
    if (c.pty && c.device) return "Give either --device or --pty, not both.";
#if !QUARVO_SIGN_LINE
    if (c.pty || c.device)
        return "This build cannot send down a serial line (it needs POSIX terminals); write the "
               "dump with --out or to standard output.";
#endif
    if (c.link && !c.pty) return "--link needs --pty: it names the end to read from.";
    if (c.repeat > 1 && !c.pty && !c.device)
        return "--repeat needs --pty or --device: a file or standard output takes one survey.";
    std::string problem = quarvo::sign::options_problem(c.dump);
    if (!problem.empty()) return problem;
    return std::nullopt;
}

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
        if (auto problem = take_value(c, option, argv[++i]))
            return quarvo::fail(std::move(*problem));
    }
    if (auto problem = combination_problem(c)) return quarvo::fail(std::move(*problem));
    return c;
}

// A message on standard error. The values it repeats (a path, a device) are shown escaped, so that
// a control character in them is seen on the terminal and never obeyed.
void complain(const std::string& message) {
    std::cerr << "quarvo-sign: " << quarvo::utf8_for_terminal(message) << "\n";
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
        complain("cannot write " + path);
        return false;
    }
    return true;
}

struct Survey {
    DumpOptions options;
    quarvo::sign::GeneratedDump dump;
};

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
    auto sent = quarvo::sign::send_paced(fd, text, c.baud, c.stall_limit);
    if (!sent) {
        complain(sent.error());
        return 1;
    }
    std::cerr << "Sent " << text.size() << " characters.\n";
    return 0;
}

// "survey 2 of 3 (06/10/01 14:05)"; empty for a run of one survey.
std::string which(const std::vector<Survey>& surveys, std::size_t i) {
    if (surveys.size() == 1) return {};
    const DumpOptions& o = surveys[i].options;
    return "survey " + std::to_string(i + 1) + " of " + std::to_string(surveys.size()) + " (" +
           o.month + "/" + o.day + "/" + o.year + " " + o.hour + ":" + o.minute + ")";
}

// Before each survey but the first: the pause of --wait, or Enter.
void before_next(const Command& c, const std::vector<Survey>& surveys, std::size_t i) {
    if (c.wait) {
        pause(*c.wait);
        std::cerr << "Sending " << which(surveys, i) << ".\n";
    } else {
        wait_for_enter("Press Enter to send " + which(surveys, i) + ".\n");
    }
}

int run_pty(const Command& c, const std::vector<Survey>& surveys) {
    auto pty = quarvo::sign::open_pseudo_terminal();
    if (!pty) {
        complain(pty.error());
        return 1;
    }
    std::optional<quarvo::sign::DeviceLink> link;
    if (c.link) {
        auto made = quarvo::sign::DeviceLink::make(*c.link, pty->slave_name);
        if (!made) {
            complain(made.error());
            return 1;
        }
        link.emplace(std::move(made).value());
    }
    std::cout << pty->slave_name << std::endl;
    const std::string where = c.link ? *c.link + " (" + pty->slave_name + ")" : pty->slave_name;
    for (std::size_t i = 0; i < surveys.size(); ++i) {
        if (i > 0) {
            before_next(c, surveys, i);
        } else if (c.wait) {
            pause(*c.wait);
        } else {
            const std::string first = surveys.size() > 1 ? " " + which(surveys, 0) : "";
            std::string prompt = "Open " + where;
            prompt += " in quarvo, then press Enter to send" + first + ".\n";
            wait_for_enter(prompt);
        }
        if (const int status = send(pty->master.get(), c, surveys[i].dump.text); status != 0)
            return status;
    }
    // Closing the master hangs up the line, and a reader may not yet have taken the tail.
    if (c.hold)
        pause(*c.hold);
    else if (c.wait)
        pause(3);
    else
        wait_for_enter("Press Enter to close the line.\n");
    return 0;
}

#endif

int run(const Command& c, const std::vector<Survey>& surveys) {
    const std::string& text = surveys.front().dump.text;
    if (c.out && !write_file(*c.out, text)) return 1;
#if QUARVO_SIGN_LINE
    if (c.device) {
        auto fd = quarvo::sign::open_device(*c.device);
        if (!fd) {
            complain(fd.error());
            return 1;
        }
        for (std::size_t i = 0; i < surveys.size(); ++i) {
            if (i > 0)
                before_next(c, surveys, i);
            else if (c.wait)
                pause(*c.wait);
            if (const int status = send(fd->get(), c, surveys[i].dump.text); status != 0)
                return status;
        }
        return 0;
    }
    if (c.pty) return run_pty(c, surveys);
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

// Every survey of the run, made before the line opens so that a survey that cannot follow is
// known at once.
quarvo::Result<std::vector<Survey>, std::string> surveys_of(const Command& c) {
    std::vector<Survey> surveys;
    DumpOptions options = c.dump;
    for (std::size_t i = 0; i < c.repeat; ++i) {
        if (i > 0) {
            auto next = quarvo::sign::next_survey(options, surveys.back().dump);
            if (!next) return quarvo::fail(next.error());
            options = *next;
        }
        auto dump = quarvo::sign::generate_dump(options);
        if (!dump) return quarvo::fail(dump.error());
        surveys.push_back({options, std::move(dump).value()});
    }
    return surveys;
}

int sign_main(int argc, char** argv) {
    auto command = parse(argc, argv);
    if (!command) {
        complain(command.error());
        std::cerr << "Try quarvo-sign --help.\n";
        return 2;
    }
    if (command->help) {
        std::cout << usage;
        return 0;
    }
    auto surveys = surveys_of(*command);
    if (!surveys) {
        complain(surveys.error());
        return 2;
    }
    return run(*command, *surveys);
}

}  // namespace

int main(int argc, char** argv) {
    // What the standard library may throw (memory, a stream) ends the run with its words.
    try {
        return sign_main(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "quarvo-sign: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "quarvo-sign: an unexpected failure\n";
    }
    return 2;
}

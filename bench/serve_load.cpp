// `quarvo serve` under a crowd: 50 clients at once against a database of 1,000 stored surveys,
// eight of 100,000 vehicles and one of 1,000,000: ten of them reading the list of surveys, 39
// the reports of the 100,000-vehicle surveys and one the report of the 1,000,000-vehicle one, for
// a while; each page's median and 95th percentile beside `quarvo report` (its JSON) of the same
// survey, run in the same run. Goals, the exit status 1 when one is missed:
//   - the list of 1,000 surveys: under 100 ms at the 95th percentile under that load;
//   - a report page, asked for alone: within 1.3 times `quarvo report` of the same survey.
//
//   quarvo_bench_serve [--folder DIR] [--seconds N]
//
// The database is made once in DIR (default: quarvo-serve-bench in the temporary folder) by
// quarvo-sign and quarvo import, and kept for the next run. Only 127.0.0.1 is dialled.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int clients = 50;
constexpr int list_clients = 10;
constexpr int small_surveys = 991;
constexpr int large_surveys = 8;  // of 100,000 vehicles

void die(const std::string& what) {
    std::fprintf(stderr, "serve bench: %s\n", what.c_str());
    std::exit(2);
}

// Runs a program to its end; its exit status. Standard output goes to `out` (or nowhere).
int run(const std::vector<std::string>& arguments, const std::string& out = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        die("cannot start " + arguments[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Survey i: its date (a survey a day from 01/01/02, wrapping at 28 days a month) and trailer.
struct Planned {
    std::string date;   // MM/DD/YY for quarvo-sign
    std::string batch;  // MMDDYY-L
    char trailer;
};
Planned planned(int i) {
    const int month = 1 + (i / 28) % 12;
    const int day = 1 + i % 28;
    const int year = 2 + i / (28 * 12);
    const char trailer = static_cast<char>('A' + i / (28 * 12 * 3) % 26);
    return {two(month) + "/" + two(day) + "/" + two(year),
            two(month) + two(day) + two(year) + "-" + trailer, trailer};
}

void import_one(const fs::path& folder, int i, int records, int gap) {
    const Planned p = planned(i);
    const std::string dump = (folder / "survey.log").string();
    if (run({QUARVO_SIGN_BINARY, "--seed", std::to_string(1000 + i), "--records",
             std::to_string(records), "--date", p.date, "--mean-gap", std::to_string(gap), "--out",
             dump}) != 0 ||
        run({QUARVO_BINARY, "import", dump, "--location", "Site " + std::to_string(i % 97),
             "--direction", "North", "--zone", "School", "--trailer", std::string(1, p.trailer),
             "--data-dir", (folder / "data").string()}) != 0)
        die("cannot store survey " + p.batch);
}

// 1,000 surveys: the 1,000,000-vehicle one first, then eight of 100,000, then the small ones.
void make_database(const fs::path& folder) {
    const fs::path made = folder / "made";
    if (fs::exists(made)) return;
    fs::remove_all(folder / "data");
    fs::create_directories(folder);
    std::fprintf(stderr, "serve bench: storing 1,000 surveys in %s (once)...\n", folder.c_str());
    import_one(folder, 0, 1'000'000, 1);
    for (int i = 1; i <= large_surveys; ++i) import_one(folder, i, 100'000, 6);
    for (int i = large_surveys + 1; i <= large_surveys + small_surveys; ++i)
        import_one(folder, i, 150, 300);
    std::ofstream(made) << "1000 surveys\n";
}

// GET of `path` on 127.0.0.1:port to the end of the answer; its status, 0 when none.
int get(int port, const std::string& path) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(s);
        return 0;
    }
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(s, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
        ::close(s);
        return 0;
    }
    std::string head;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
        if (head.size() < 12) head.append(buffer, static_cast<std::size_t>(n));
    ::close(s);
    return head.size() >= 12 ? std::atoi(head.c_str() + 9) : 0;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

double median_of(int times, const std::function<void()>& work) {
    std::vector<double> took;
    for (int i = 0; i < times; ++i) {
        const auto start = Clock::now();
        work();
        took.push_back(ms_since(start));
    }
    return quantile(took, 0.5);
}

struct Server {
    pid_t pid = 0;
    int port = 0;
};

Server start_server(const fs::path& folder) {
    const std::string out = (folder / "serve.out").string();
    std::vector<std::string> arguments{QUARVO_BINARY, "serve",      "--listen",
                                       "127.0.0.1:0", "--data-dir", (folder / "data").string()};
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Server server;
    if (posix_spawn(&server.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        die("cannot start quarvo serve");
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 300 && server.port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream said(out);
        std::string line;
        std::getline(said, line);
        const auto at = line.find("127.0.0.1:");
        if (at != std::string::npos) server.port = std::atoi(line.c_str() + at + 10);
    }
    if (server.port == 0) die("quarvo serve did not say where it listens");
    return server;
}

struct Timings {
    std::mutex mutex;
    std::map<std::string, std::vector<double>> pages;
    std::atomic<int> failures{0};

    void add(const std::string& page, double ms) {
        const std::lock_guard lock(mutex);
        pages[page].push_back(ms);
    }
};

// The crowd: each client asks for its page again and again until `seconds` have passed.
void load(int port, int seconds, Timings& timings) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> crowd;
    for (int c = 0; c < clients; ++c)
        crowd.emplace_back([&, c] {
            std::mt19937 random(static_cast<unsigned>(c));
            const char* sorts[] = {"",          "?sort=vehicles",   "?sort=location&order=desc",
                                   "?sort=p85", "?q=site+1&page=1", "?page=5"};
            while (Clock::now() < end) {
                std::string page, path;
                if (c < list_clients) {
                    page = "list of 1,000 surveys";
                    path = std::string("/") + sorts[random() % 6];
                } else if (c < clients - 1) {
                    page = "report, 100,000 vehicles";
                    path =
                        "/surveys/" + planned(1 + static_cast<int>(random() % large_surveys)).batch;
                } else {
                    page = "report, 1,000,000 vehicles";
                    path = "/surveys/" + planned(0).batch;
                }
                const auto start = Clock::now();
                if (get(port, path) != 200) ++timings.failures;
                timings.add(page, ms_since(start));
            }
        });
    for (std::thread& t : crowd) t.join();
}

}  // namespace

int main(int argc, char** argv) {
    fs::path folder = fs::temp_directory_path() / "quarvo-serve-bench";
    int seconds = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--folder")
            folder = argv[i + 1];
        else if (option == "--seconds")
            seconds = std::atoi(argv[i + 1]);
        else
            die("usage: quarvo_bench_serve [--folder DIR] [--seconds N]");
    }
    make_database(folder);
    const std::string data = (folder / "data").string();
    const std::string mid = planned(1).batch, large = planned(0).batch;
    const std::string json = (folder / "report.json").string();
    const Server server = start_server(folder);

    // Alone: the command, and the same report as a page, alternating.
    std::vector<double> command_mid, page_mid, command_large, page_large;
    for (int round = 0; round < 5; ++round) {
        command_mid.push_back(median_of(1, [&] {
            run({QUARVO_BINARY, "report", mid, "--data-dir", data}, json);
        }));
        page_mid.push_back(median_of(1, [&] { get(server.port, "/surveys/" + mid); }));
        if (round < 3) {
            command_large.push_back(median_of(1, [&] {
                run({QUARVO_BINARY, "report", large, "--data-dir", data}, json);
            }));
            page_large.push_back(median_of(1, [&] { get(server.port, "/surveys/" + large); }));
        }
    }
    Timings timings;
    load(server.port, seconds, timings);
    ::kill(server.pid, SIGTERM);
    int status = 0;
    ::waitpid(server.pid, &status, 0);

    std::printf("quarvo serve, %d clients for %d s, 1,000 surveys (%s)\n\n", clients, seconds,
                folder.c_str());
    std::printf("%-28s %9s %10s %10s\n", "under load", "requests", "median ms", "p95 ms");
    for (const auto& [page, ms] : timings.pages)
        std::printf("%-28s %9zu %10.1f %10.1f\n", page.c_str(), ms.size(), quantile(ms, 0.5),
                    quantile(ms, 0.95));
    const double cm = quantile(command_mid, 0.5), pm = quantile(page_mid, 0.5);
    const double cl = quantile(command_large, 0.5), pl = quantile(page_large, 0.5);
    std::printf("\n%-28s %14s %12s %8s\n", "alone (median)", "quarvo report", "report page",
                "ratio");
    std::printf("%-28s %11.1f ms %9.1f ms %8.2f\n", "100,000 vehicles", cm, pm, pm / cm);
    std::printf("%-28s %11.1f ms %9.1f ms %8.2f\n", "1,000,000 vehicles", cl, pl, pl / cl);

    const double list_p95 = quantile(timings.pages["list of 1,000 surveys"], 0.95);
    bool met = timings.failures == 0 && !timings.pages["list of 1,000 surveys"].empty();
    std::printf("\nfailed requests: %d\n", timings.failures.load());
    auto goal = [&](bool ok, const char* words) {
        std::printf("%s %s\n", ok ? "goal met:   " : "GOAL MISSED:", words);
        met = met && ok;
    };
    goal(list_p95 < 100, "the list's p95 under load is under 100 ms");
    goal(pm <= 1.3 * cm, "the report page of 100,000 vehicles is within 1.3 times quarvo report");
    goal(pl <= 1.3 * cl, "the report page of 1,000,000 vehicles is within 1.3 times quarvo report");
    return met ? 0 : 1;
}

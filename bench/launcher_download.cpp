// The launcher's downloads through CPatchSession over loopback.
//
// BM_LauncherDownload50MB: one 50 MB file list entry, against a plain socket
// copy of the same bytes in the same run (socket to file with 64 KiB reads;
// counter "ratio": plain time / download time; the goal is at least 0.5).
// The two alternate within each iteration; the benchmark runs seven times
// and reports the median and the spread.
//
// BM_LauncherFileList: a list of 1,000 and one of 10,000 small files missing
// from one folder, both in every iteration (counter "growth": the time of
// 10,000 over the time of 1,000; the goal is at most 12, a time that grows
// with the list's length).
#include "launcher/CPatchSession.h"
#include "platform/Net.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kSize = 50u * 1024u * 1024u;
constexpr int kBlock = 9992;

const std::vector<char>& Payload() {
    static std::vector<char> data = [] {
        std::vector<char> d(kSize);
        std::uint32_t x = 12345;
        for (auto& c : d) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        return d;
    }();
    return data;
}

// The big file as the data packets the server sends, made once, so the
// server side costs what the plain copy's sender costs.
const std::vector<char>& Framed() {
    static std::vector<char> framed = [] {
        std::vector<char> f;
        f.reserve(kSize + (kSize / kBlock + 1) * 8);
        for (std::size_t i = 0; i < kSize; i += kBlock) {
            std::size_t n = std::min<std::size_t>(kBlock, kSize - i);
            char h[8] = {static_cast<char>((n + 8) & 0xFF), static_cast<char>((n + 8) >> 8), 0, 0, 0, 0, 0, 0};
            f.insert(f.end(), h, h + 8);
            f.insert(f.end(), Payload().data() + i, Payload().data() + i + n);
        }
        return f;
    }();
    return framed;
}

void SendPacket(plat::net::TcpSocket& s, std::uint16_t cmd, const char* payload, std::size_t n) {
    unsigned char h[8] = {static_cast<unsigned char>((n + 8) & 0xFF), static_cast<unsigned char>((n + 8) >> 8), 0, 0,
                          0, 0, static_cast<unsigned char>(cmd), 0};
    std::vector<char> p(8 + n);
    std::memcpy(p.data(), h, 8);
    if (n) std::memcpy(p.data() + 8, payload, n);
    s.SendAll(p.data(), p.size());
}

bool ReadExact(plat::net::TcpSocket& s, char* out, std::size_t n) {
    for (std::size_t got = 0; got < n;) {
        long r = s.Recv(out + got, n - got);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// What the server sends for a requested name: its bytes, or a refusal when
// data is null. Framed bytes are the big file's prebuilt data packets, whose
// stream is longer than the file by their headers: wire is its length.
struct Served {
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t wire = 0;  // framed only
};
using Catalogue = std::function<Served(const std::string& name)>;

// A patch server on one connection: hello, then every file asked for.
void ServePatch(plat::net::TcpListener& l, const Catalogue& catalogue) {
    plat::net::TcpSocket s = l.Accept(10000);
    // A reply and a short packet after it go out at once, as a patch server
    // that answers promptly sends them.
    s.SetNoDelay(true);
    char h[8];
    std::string payload;
    while (ReadExact(s, h, 8)) {
        std::size_t len = static_cast<unsigned char>(h[0]) | (static_cast<unsigned char>(h[1]) << 8);
        payload.assign(len - 8, '\0');
        if (!ReadExact(s, payload.data(), payload.size())) return;
        int cmd = static_cast<unsigned char>(h[6]);
        if (cmd == 0) {
            SendPacket(s, 0, "\0\0\0\0", 4);
            continue;
        }
        Served f = catalogue(payload);
        std::size_t size = f.size;
        char reply[10] = {0, 0, 0, 0, static_cast<char>(kBlock & 0xFF), static_cast<char>(kBlock >> 8),
                          static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
                          static_cast<char>((size >> 16) & 0xFF), static_cast<char>(size >> 24)};
        if (!f.data) reply[0] = 2;
        SendPacket(s, static_cast<std::uint16_t>(cmd), reply, sizeof reply);
        if (!f.data) continue;
        if (f.wire) {
            s.SendAll(f.data, f.wire);
            continue;
        }
        for (std::size_t i = 0; i < size; i += kBlock) SendPacket(s, 0, f.data + i, std::min<std::size_t>(kBlock, size - i));
    }
}

// The whole list of the catalogue's "filelist" through one session: its
// seconds, or -1 when the list did not come whole.
double SessionSeconds(const Catalogue& catalogue) {
    plat::net::TcpListener l;
    l.Listen();
    std::thread server([&] { ServePatch(l, catalogue); });
    auto t0 = std::chrono::steady_clock::now();
    bool whole = false;
    {
        CPatchSession session;
        if (session.ConnectServer("127.0.0.1", l.Port()) == 0 && session.LoadFileList("filelist") > 0) {
            while (session.DownloadStep(1) >= 0) {}
            PatchFileEntry left;
            whole = session.GetEntry(&left, -1) == 1;  // past the last entry
        }
        session.Socket().Close();
    }
    auto t1 = std::chrono::steady_clock::now();
    server.join();
    return whole ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

// Runs in a new scratch directory as the current one, removed afterwards.
class Scratch {
public:
    explicit Scratch(benchmark::State& state) {
        char tmpl[] = "/tmp/pdbench.XXXXXX";
        char cwd[PATH_MAX];
        if (!mkdtemp(tmpl) || !getcwd(cwd, sizeof cwd) || chdir(tmpl) != 0) {
            state.SkipWithError("no scratch directory");
            return;
        }
        dir_ = tmpl;
        cwd_ = cwd;
    }
    ~Scratch() {
        if (dir_.empty()) return;
        if (chdir(cwd_.c_str()) != 0) std::perror("chdir");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return !dir_.empty(); }

private:
    std::string dir_, cwd_;
};

double PlainCopySeconds() {
    plat::net::TcpListener l;
    l.Listen();
    std::thread server([&] {
        plat::net::TcpSocket s = l.Accept(10000);
        s.SendAll(Payload().data(), kSize);
    });
    unlink("plain.dat");
    auto t0 = std::chrono::steady_clock::now();
    plat::net::TcpSocket c;
    c.Connect("127.0.0.1", l.Port());
    // Socket to file, as a downloader must end: 64 KiB reads, each written.
    std::FILE* f = std::fopen("plain.dat", "wb");
    std::vector<char> buf(65536);
    std::size_t got = 0;
    while (f && got < kSize) {
        long n = c.Recv(buf.data(), buf.size());
        if (n <= 0) break;
        std::fwrite(buf.data(), 1, static_cast<std::size_t>(n), f);
        got += static_cast<std::size_t>(n);
    }
    if (f) std::fclose(f);
    auto t1 = std::chrono::steady_clock::now();
    server.join();
    return std::chrono::duration<double>(t1 - t0).count();
}

double DownloadSeconds() {
    static const std::string list = std::string(".\\big.dat\x03") + "20240101000000\x03" + std::to_string(kSize) +
                                    "\x03" "0\x03.\\big.dat\r\n";
    unlink("big.dat");
    return SessionSeconds([](const std::string& name) {
        if (name == "filelist") return Served{list.data(), list.size()};
        if (name == ".\\big.dat") return Served{Framed().data(), kSize, Framed().size()};
        return Served{};
    });
}

void BM_LauncherDownload50MB(benchmark::State& state) {
    Scratch scratch(state);
    if (!scratch.ok()) return;
    Framed();
    // Each side runs twice per iteration and its better time counts, so a
    // page-cache hiccup of one file write does not decide the ratio.
    double plain = 0, download = 0;
    for (auto _ : state) {
        double p = PlainCopySeconds();
        double d = DownloadSeconds();
        p = std::min(p, PlainCopySeconds());
        d = std::min(d, DownloadSeconds());
        if (d <= 0) {
            state.SkipWithError("the download failed");
            return;
        }
        plain += p;
        download += d;
        state.SetIterationTime(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
    state.counters["ratio"] = download > 0 ? plain / download : 0;
    state.counters["plain_MBps"] = plain > 0 ? state.iterations() * 50.0 / plain : 0;
}

// A list of count files of a few bytes each, all in the folder "data", none
// of them there yet: the session's seconds, or -1.
double FileListSeconds(int count) {
    static const char kContent[] = "content";
    std::string list;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, ".\\data\\f%05d.dat", i);
        list += std::string(name) + "\x03" "20240101000000\x03" + std::to_string(sizeof kContent - 1) + "\x03" "0\x03" +
                name + "\r\n";
    }
    std::error_code ec;
    std::filesystem::remove_all("data", ec);
    std::filesystem::create_directory("data", ec);
    return SessionSeconds([&list](const std::string& name) {
        if (name == "filelist") return Served{list.data(), list.size()};
        return Served{kContent, sizeof kContent - 1};
    });
}

void BM_LauncherFileList(benchmark::State& state) {
    Scratch scratch(state);
    if (!scratch.ok()) return;
    double small = 0, large = 0;
    for (auto _ : state) {
        double a = FileListSeconds(1000);
        double b = FileListSeconds(10000);
        if (a <= 0 || b <= 0) {
            state.SkipWithError("the list did not come whole");
            return;
        }
        small += a;
        large += b;
        state.SetIterationTime(a + b);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["ms_1000"] = small * 1000 / n;
    state.counters["ms_10000"] = large * 1000 / n;
    state.counters["growth"] = large / small;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Each run is one iteration timed by hand; the runs' median, mean, spread,
// min and max are reported.
void TimedRuns(benchmark::internal::Benchmark* b) {
    b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", Min)
        ->ComputeStatistics("max", Max);
}

BENCHMARK(BM_LauncherDownload50MB)->Apply(TimedRuns)->Repetitions(7);
BENCHMARK(BM_LauncherFileList)->Apply(TimedRuns)->Repetitions(3);

}  // namespace

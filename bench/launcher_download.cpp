// Download throughput of one 50 MB file list entry over loopback, against a
// plain socket copy of the same bytes in the same run (socket to file with
// 64 KiB reads; counter "ratio": plain time / download time; the goal is at
// least 0.5). The two alternate within each iteration; the benchmark runs
// seven times and reports the median and the spread.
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

// A patch server on one connection: hello, the list, then the big file.
void ServePatch(plat::net::TcpListener& l, const std::string& list) {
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
        const char* data = payload == "filelist" ? list.data() : Payload().data();
        std::size_t size = payload == "filelist" ? list.size() : payload == ".\\big.dat" ? kSize : 0;
        char reply[10] = {0, 0, 0, 0, static_cast<char>(kBlock & 0xFF), static_cast<char>(kBlock >> 8),
                          static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
                          static_cast<char>((size >> 16) & 0xFF), static_cast<char>(size >> 24)};
        if (size == 0) reply[0] = 2;
        SendPacket(s, static_cast<std::uint16_t>(cmd), reply, sizeof reply);
        if (size == kSize) {
            s.SendAll(Framed().data(), Framed().size());
            continue;
        }
        for (std::size_t i = 0; i < size; i += kBlock) SendPacket(s, 0, data + i, std::min<std::size_t>(kBlock, size - i));
    }
}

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
    std::string list = std::string(".\\big.dat\x03") + "20240101000000\x03" + std::to_string(kSize) +
                       "\x03" "0\x03.\\big.dat\r\n";
    plat::net::TcpListener l;
    l.Listen();
    std::thread server([&] { ServePatch(l, list); });
    unlink("big.dat");
    auto t0 = std::chrono::steady_clock::now();
    {
        CPatchSession session;
        if (session.ConnectServer("127.0.0.1", l.Port()) == 0 && session.LoadFileList("filelist") == 1) {
            int r;
            while ((r = session.DownloadStep(1)) == 0) {}
        }
        session.Socket().Close();
    }
    auto t1 = std::chrono::steady_clock::now();
    server.join();
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_LauncherDownload50MB(benchmark::State& state) {
    char tmpl[] = "/tmp/pdbench.XXXXXX";
    char cwd[PATH_MAX];
    if (!mkdtemp(tmpl) || !getcwd(cwd, sizeof cwd) || chdir(tmpl) != 0) {
        state.SkipWithError("no scratch directory");
        return;
    }
    Framed();
    // Each side runs twice per iteration and its better time counts, so a
    // page-cache hiccup of one file write does not decide the ratio.
    double plain = 0, download = 0;
    for (auto _ : state) {
        double p = PlainCopySeconds();
        double d = DownloadSeconds();
        p = std::min(p, PlainCopySeconds());
        d = std::min(d, DownloadSeconds());
        plain += p;
        download += d;
        state.SetIterationTime(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
    state.counters["ratio"] = download > 0 ? plain / download : 0;
    state.counters["plain_MBps"] = plain > 0 ? state.iterations() * 50.0 / plain : 0;
    unlink("big.dat");
    unlink("plain.dat");
    if (chdir(cwd) != 0) state.SkipWithError("cannot return");
    rmdir(tmpl);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_LauncherDownload50MB)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);

}  // namespace

// What a patch server sends, byte for byte: the hello reply, file replies
// and data packets, the file list inside them, resume replies and archives.
// The input is the whole stream from the server over a loopback connection,
// which closes after it, so no wait is ever reached. The session connects,
// loads the list and works through it as the download thread does; nothing
// may be written outside the game directory.
#include "launcher/CPatchSession.h"
#include "platform/CurrentDirectory.h"
#include "platform/Files.h"
#include "platform/Net.h"

#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void RemoveTree(const std::string& dir) {
    for (const std::string& n : plat::ListDirectory(dir)) {
        std::string p = dir + "/" + n;
        if (plat::IsDirectory(p)) RemoveTree(p);
        std::remove(p.c_str());
    }
}

struct World {
    std::string root = "/tmp/pdfuzzpatch." + std::to_string(std::rand());
    plat::net::TcpListener listener;
    World() {
        plat::MakeDirectories(root + "/game");
        plat::SetCurrentDirectory(root + "/game");
        if (!listener.Listen()) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World w;
    // The first byte: an earlier run's part of ".\\a" and its resume record
    // (odd), and how many steps to take.
    int steps = 1 + (size ? data[0] >> 1 : 0);
    if (size && (data[0] & 1)) {
        plat::WriteFileAtomic("a", "x");
        plat::WriteFileAtomic("restfile", ".\\a\x03" "1\x03" "9\x03" "20240102030405");
    }
    std::thread server([&] {
        plat::net::TcpSocket s = w.listener.Accept(5000);
        if (!s.IsOpen()) return;
        if (size > 1) s.SendAll(data + 1, size - 1);
        ::shutdown(s.Descriptor(), SHUT_WR);  // the end of the stream, as a server that closes
        // The session's requests are read and dropped until it closes.
        char sink[4096];
        while (s.Recv(sink, sizeof sink) > 0) {
        }
    });
    {
        CPatchSession session;
        if (session.ConnectServer("127.0.0.1", w.listener.Port()) == 0 && session.LoadFileList("filelist") >= 0) {
            for (int i = 0; i < steps && session.DownloadStep(1) >= 0; ++i) {
            }
        }
        session.Socket().Close();
    }
    server.join();
    if (plat::ListDirectory(w.root).size() != 1) std::abort();  // only the game directory
    RemoveTree(w.root + "/game");
    return 0;
}

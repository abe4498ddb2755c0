#pragma once
// The news view's transfers: the page and its pictures fetched with libcurl
// over http and https only, each with a size limit and time limits, on one
// helper thread of the view's own.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct FetchLimits {
    std::size_t maxBytes = 0;
    long connectSeconds = 0;
    long totalSeconds = 0;
};

struct FetchResult {
    std::string body;
    std::string contentType;  // the answer's Content-Type header
    std::string finalUrl;     // where the redirects ended
    std::string error;        // why it failed
};

// Fetches an http or https address (redirects only to those); false with the
// reason when the transfer fails, the server answers an error, the body
// passes the limit or cancelled() answers true (asked while it runs).
bool FetchUrl(const std::string& url, const FetchLimits& limits, FetchResult& out,
              const std::function<bool()>& cancelled = {});

// Whether an address is one the view opens: http or https.
bool IsWebUrl(const std::string& url);
// A page's reference (a link, a picture) made absolute against the page's
// address; "" when it does not resolve to an http or https address.
std::string ResolveWebUrl(const std::string& base, const std::string& ref);

// One helper thread that runs jobs in order, started with the first job.
// Superseding makes every job added before it stale: those still queued are
// dropped, and the one running sees stale() answer true, so that its
// transfer ends early. The destructor supersedes and waits for the thread.
class NewsWorker {
public:
    using Job = std::function<void(const std::function<bool()>& stale)>;

    NewsWorker() = default;
    ~NewsWorker();
    NewsWorker(const NewsWorker&) = delete;
    NewsWorker& operator=(const NewsWorker&) = delete;

    void Add(Job job);
    void Supersede();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::uint64_t, Job>> jobs_;
    std::uint64_t generation_ = 0;  // under mutex_
    bool stopping_ = false;
    std::thread thread_;
};

/*
 * Fetches web addresses with libcurl, makes page references absolute, and runs queued jobs on one
 * helper thread. FetchUrl blocks its caller and asks cancelled() while it runs; a job can pass on
 * the stale() test that NewsWorker gives it, so superseding also ends a transfer under way. The
 * queue, the generation number and the stopping mark are shared between threads under mutex_.
 */
#include "launcher/NewsFetch.h"

#include "platform/Cp949.h"
#include "platform/Thread.h"

#include <curl/curl.h>

#include <mutex>

namespace {

// FetchUrl and ResolveWebUrl can each be the first to need libcurl, on different threads, so the
// global set-up goes through one flag.
std::once_flag g_curlInit;

void InitCurl() {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Borrows the body and the cancel function from FetchUrl's caller; both outlive the transfer
// because curl_easy_perform blocks.
struct Transfer {
    std::string* body;
    std::size_t maxBytes;
    bool tooBig = false;
    const std::function<bool()>* cancelled;
};

std::size_t Collect(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t bytes = size * n;
    // The test comes before the append, so the body never passes the limit: with 900 of 1000 bytes
    // held, a block of 200 is refused whole. tooBig lets FetchUrl tell this from other write
    // errors.
    if (t->body->size() + bytes > t->maxBytes) {
        t->tooBig = true;
        return 0;  // the transfer fails
    }
    t->body->append(data, bytes);
    return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // A non-zero answer makes libcurl abort; an empty function means the transfer cannot be
    // cancelled.
    return *t->cancelled && (*t->cancelled)() ? 1 : 0;
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

}  // namespace

bool IsWebUrl(const std::string& url) {
    std::string lower = plat::Cp949AsciiLower(url.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

bool FetchUrl(const std::string& url, const FetchLimits& limits, FetchResult& out,
              const std::function<bool()>& cancelled) {
    out = {};
    if (!IsWebUrl(url)) {
        out.error = "not an http or https address";
        return false;
    }
    InitCurl();
    CURL* c = curl_easy_init();
    if (!c) {
        out.error = "no transfer";
        return false;
    }
    Transfer t{&out.body, limits.maxBytes, false, &cancelled};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.totalSeconds);
    // Keeps libcurl from using signals for its time-outs, which would be unsuitable off the main
    // thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Turns an HTTP status of 400 or above into a failed transfer instead of a body holding an
    // error page.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Refuses a body whose announced size is too large; Collect catches one that announces none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // The progress callback, and with it cancelling, works only while this is 0.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) {
        char* type = nullptr;
        // The string belongs to the handle, so it is copied before the clean-up.
        if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) out.contentType = type;
        char* effective = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            out.finalUrl = effective;
        else
            out.finalUrl = url;
    } else if (t.tooBig || rc == CURLE_FILESIZE_EXCEEDED) {
        out.error = "larger than " + std::to_string(limits.maxBytes) + " bytes";
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        out.error = "cancelled";
    } else {
        out.error = curl_easy_strerror(rc);
    }
    curl_easy_cleanup(c);
    // A failed transfer leaves no partial body behind.
    if (rc != CURLE_OK) out.body.clear();
    return rc == CURLE_OK;
}

std::string ResolveWebUrl(const std::string& base, const std::string& ref) {
    std::string r = Trim(ref);
    if (r.empty()) return {};
    InitCurl();
    CURLU* u = curl_url();
    if (!u) return {};
    // A reference is resolved against the base when the base is an address;
    // spaces and bytes above ASCII, which pages leave in their addresses,
    // are escaped as a browser sends them.
    const unsigned flags = CURLU_ALLOW_SPACE | CURLU_URLENCODE;
    // If the base is refused, an absolute reference still resolves and a relative one fails. With
    // a base path of /a/b.html, "c d.png" becomes /a/c%20d.png.
    if (!base.empty()) curl_url_set(u, CURLUPART_URL, base.c_str(), 0);
    std::string result;
    char* out = nullptr;
    if (curl_url_set(u, CURLUPART_URL, r.c_str(), flags) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_URL, &out, 0) == CURLUE_OK && out) {
        result = out;
        curl_free(out);
    }
    curl_url_cleanup(u);
    // libcurl also parses other schemes, so the result is tested again here.
    return IsWebUrl(result) ? result : std::string();
}

NewsWorker::~NewsWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        ++generation_;
        jobs_.clear();
    }
    wake_.notify_all();
    // Joined without the lock, because Run and a job's stale() need the mutex to finish.
    if (thread_.joinable()) thread_.join();
}

void NewsWorker::Add(Job job) {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.emplace_back(generation_, std::move(job));
    // The new thread waits for the mutex until Add returns, and so finds the job already queued.
    if (!thread_.joinable()) thread_ = plat::StartThread([this] { Run(); });
    wake_.notify_one();
}

void NewsWorker::Supersede() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    jobs_.clear();
}

void NewsWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Stopping comes before the queue, so no further job starts once the destructor has run
        // its first block.
        if (stopping_) return;
        auto [generation, job] = std::move(jobs_.front());
        jobs_.pop_front();
        // The job runs unlocked, so Add and Supersede do not wait for a transfer and stale() can
        // take the mutex itself.
        lock.unlock();
        // A job queued in generation 3 turns stale as soon as Supersede makes it 4.
        std::function<bool()> stale = [this, generation = generation] {
            std::lock_guard<std::mutex> l(mutex_);
            return stopping_ || generation != generation_;
        };
        job(stale);
        lock.lock();
    }
}

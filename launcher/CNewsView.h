#pragma once
// The news page: fetched over http or https, laid out and drawn with
// litehtml through the platform's surfaces and fonts into the launcher
// window's news rectangle, with a close control (a box with a cross at the
// top right) that raises the page's closing event.
#include "platform/Geometry.h"
#include "platform/Surface.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class CNewsView {
public:
    static constexpr int kCloseSize = 15;
    static constexpr std::size_t kMaxPageBytes = 1 << 20;

    CNewsView(const plat::Rect& rect, std::function<void()> onCloseRequest, std::function<void()> onChanged);
    ~CNewsView();
    CNewsView(const CNewsView&) = delete;
    CNewsView& operator=(const CNewsView&) = delete;

    // Fetches the page on a helper thread; the page shows when it arrived
    // (onChanged is posted to the window thread). Only http and https.
    void Navigate(const std::string& url);
    // Lays out a page's HTML (UTF-8) for the rectangle.
    void SetHtml(const std::string& html);
    void Draw(plat::Surface& target);
    // A press inside the rectangle; true when it was the close control.
    bool OnMouseDown(plat::Point p);
    plat::Rect CloseRect() const;
    const plat::Rect& Bounds() const { return rect_; }
    bool HasPage() const;

    // Fetches an http or https address with a time limit and a size limit;
    // contentType (when given) gets the answer's Content-Type header.
    static bool Fetch(const std::string& url, std::string& body, std::string& error,
                      std::string* contentType = nullptr);
    // A fetched page's bytes as UTF-8. Its charset is the Content-Type
    // header's, else a byte order mark's, else a meta tag's in the page's
    // first 1024 bytes; a page that names none is UTF-8 when its bytes are,
    // else CP949 (what Korean servers send). EUC-KR and the other Korean
    // labels read as CP949, its superset, as browsers read them; an unknown
    // label counts as none.
    static std::string PageToUtf8(const std::string& body, const std::string& contentType);

private:
    struct Page;
    plat::Rect rect_;
    std::function<void()> onCloseRequest_;
    std::function<void()> onChanged_;
    std::unique_ptr<Page> page_;
    std::thread fetcher_;
    std::shared_ptr<std::atomic<bool>> alive_;
};

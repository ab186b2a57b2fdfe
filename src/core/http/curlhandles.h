#pragma once

#include <curl/curl.h>
#include <memory>

// Owners of curl's objects, so that none outlives or is freed before what uses it.
namespace Http::Curl {

struct EasyCleanup {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;

// A list of header lines handed to CURLOPT_HTTPHEADER; it must outlive the transfer.
class HeaderList {
public:
    HeaderList() = default;
    ~HeaderList() {
        if (m_list)
            curl_slist_free_all(m_list);
    }
    HeaderList(const HeaderList &) = delete;
    HeaderList &operator=(const HeaderList &) = delete;

    void append(const char *line) { m_list = curl_slist_append(m_list, line); }
    [[nodiscard]] curl_slist *get() const { return m_list; }

private:
    curl_slist *m_list = nullptr;
};

} // namespace Http::Curl

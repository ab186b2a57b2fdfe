#include "authorities.h"

#include "transfer.h"

#include <QByteArray>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <utility>
#include <vector>

namespace Http::Detail {

namespace {

// The system's authorities and those of the extra file, read once per file for the life of the
// process: parsing the system's bundle costs tens of milliseconds of CPU, and each new
// connection would pay it again. Network thread only.
X509_STORE *storeWith(const QByteArray &systemFile, const QByteArray &extraFile) {
    struct Stores {
        ~Stores() {
            for (auto &[key, store] : byFile)
                X509_STORE_free(store);
        }
        std::vector<std::pair<QByteArray, X509_STORE *>> byFile;
    };
    static Stores stores;
    const QByteArray key = systemFile + '\0' + extraFile;
    for (const auto &[file, store] : stores.byFile) {
        if (file == key)
            return store;
    }
    X509_STORE *store = X509_STORE_new();
    if (!store)
        return nullptr;
    // The system's bundle may be missing: the extra file alone is then trusted.
    if (!systemFile.isEmpty())
        X509_STORE_load_file(store, systemFile.constData());
    if (X509_STORE_load_file(store, extraFile.constData()) != 1) {
        X509_STORE_free(store);
        return nullptr;
    }
    // As curl sets its own: an authority of the file may be an intermediate one.
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST);
    stores.byFile.emplace_back(key, store);
    return store;
}

CURLcode onSslContext(CURL *easy, void *context, void *user) {
    auto *t = static_cast<Transfer *>(user);
    char *systemFile = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemFile);
    X509_STORE *store = storeWith(QByteArray(systemFile), t->caFile);
    if (!store)
        return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX *>(context), store);
    return CURLE_OK;
}

} // namespace

void useAuthorities(Transfer &t) {
    CURL *easy = t.easy.get();
    // The system's authorities from its bundle alone (the same as its folder on Debian): curl
    // then reads it once and keeps it for every later connection, instead of once each.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAPATH, nullptr);
    if (t.caFile.isEmpty())
        return;
    // The callback puts a store of both in place of curl's, which curl need not read, nor keep
    // for other requests (they may be given another file).
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &t);
}

} // namespace Http::Detail

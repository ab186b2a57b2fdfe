#pragma once

#include <curl/curl.h>
#include <exception>

namespace Http::Detail {

struct Transfer;

// What a transfer that ended gives its caller, on the network thread once curl let go of it:
// the answer's status, or the failure to throw. The kind of a failure comes from the engine's
// own reason to stop (a bound, a cap, the caller), else from curl's code and what curl tells of
// the exchange (the CONNECT's status, the certificate's verification, the system's error
// number), never from the wording of its messages, which stay as the failure's detail.
void settle(Transfer &transfer, CURLcode code);

} // namespace Http::Detail

#include "update/soap_tls.h"

// The gSOAP runtime of this build has no TLS: an https endpoint is a failed call, never a plain one.
bool StartTls(soap* s, int, const std::string&, const std::string&, int, const platform::StopSignal*) {
    soap_set_receiver_error(s, "SSL/TLS error", "https is not supported by this build", SOAP_SSL_ERROR);
    return false;
}

bool TlsBytesPending(const soap*) {
    return false;
}

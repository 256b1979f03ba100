#pragma once

#include <string>

#include "core/error.h"
#include "rpc/tls_check.h"

namespace stakeboard::rpc {

// What the TLS handshake with an "https://" endpoint showed, under a pin or none.
struct CertificateProbe {
    CertificateInfo certificate;  // the node's certificate
    TlsRefusal refusal = TlsRefusal::None;
    Text failure;  // the refusal's sentence (TlsCheck::FailureText); empty when nothing was refused
};

// Makes a TLS connection to the "https://" endpoint `addr` and ends it after the handshake: nothing but the
// handshake is ever written, so no credentials. Gives the certificate and whether the checks under `tlsPin`
// (rpc/tls_check.h) accept it; an error when no certificate was seen (unreachable, a plain-text server, an
// address that is not https). Blocking, at most 6 seconds: run it off the GUI thread.
Result<CertificateProbe> ProbeCertificate(const std::string& addr, const std::string& tlsPin);

}  // namespace stakeboard::rpc

#!/bin/sh
# Signs the unsigned test installer "$1/app.exe" in several ways, with certificates made here and now:
# a trusted root with two publishers, a second (untrusted) root, and a publisher not meant for code.
set -eu
cd "$1"
cat > ca.cnf <<'CNF'
[req]
distinguished_name=dn
[dn]
[ca]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
[code]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
[mail]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=emailProtection
CNF
root() { openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -subj "/CN=$2" -days 2 \
    -config ca.cnf -extensions ca 2>/dev/null; }
leaf() { # name, common name, root, extensions
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/O=Test/CN=$2" -config ca.cnf \
        2>/dev/null
    openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -set_serial "0x$(openssl rand -hex 8)" \
        -out "$1.pem" -days 2 -extfile ca.cnf -extensions "$4" 2>/dev/null
}
sign() { # output, leaf, digest
    osslsigncode sign -certs "$2.pem" -key "$2.key" -h "$3" -in app.exe -out "$1" >/dev/null
}
root trusted "Test Root"
root stranger "Stranger Root"
leaf publisher "Test Publisher" trusted code
leaf other "Other Publisher" trusted code
leaf impostor "Test Publisher" stranger code
leaf mailer "Test Publisher" trusted mail
sign valid.exe publisher sha256
sign valid_sha1.exe publisher sha1
sign other_publisher.exe other sha256
sign untrusted.exe impostor sha256
sign not_for_code.exe mailer sha256

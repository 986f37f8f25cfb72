#!/bin/sh
# Signs the unsigned test installer "$1/app.exe" in several ways, with certificates made here and now:
# a trusted root with two publishers, a second (untrusted) root, publishers not meant for code, and
# intermediate authorities with and without the code-signing use.
set -eu
cd "$1"
cat > ca.cnf <<'CNF'
[req]
distinguished_name=dn
[dn]
[ca]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
[ca_code]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
extendedKeyUsage=codeSigning
[ca_server]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
extendedKeyUsage=serverAuth
[code]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
[mail]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=emailProtection
[encipher]
basicConstraints=CA:FALSE
keyUsage=critical,keyEncipherment
extendedKeyUsage=codeSigning
CNF
root() { openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -subj "/CN=$2" -days 2 \
    -config ca.cnf -extensions ca 2>/dev/null; }
serial=4096
# Fixed serials keep the signature's size, and so its padding in the certificate table, the same each run.
leaf() { # name, common name, issuer, extensions
    serial=$((serial + 1))
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/O=Test/CN=$2" -config ca.cnf \
        2>/dev/null
    openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -set_serial "$serial" \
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
leaf encipherer "Test Publisher" trusted encipher
leaf code_ca "Code Intermediate" trusted ca_code
leaf server_ca "Server Intermediate" trusted ca_server
leaf plain_ca "Plain Intermediate" trusted ca
leaf below_code "Test Publisher" code_ca code
leaf below_server "Test Publisher" server_ca code
leaf below_plain "Test Publisher" plain_ca code
# The intermediate travels in the signature beside the publisher.
for kind in code server plain; do cat "below_$kind.pem" "${kind}_ca.pem" > "below_$kind.chain"; done
sign valid.exe publisher sha256
sign valid_sha1.exe publisher sha1
sign other_publisher.exe other sha256
sign untrusted.exe impostor sha256
sign not_for_code.exe mailer sha256
sign not_for_signing.exe encipherer sha256
chain_sign() { # output, leaf
    osslsigncode sign -certs "$2.chain" -key "$2.key" -h sha256 -in app.exe -out "$1" >/dev/null
}
chain_sign via_code_ca.exe below_code
chain_sign via_server_ca.exe below_server
chain_sign via_plain_ca.exe below_plain

#!/bin/sh
# Server certificates in "$1", made here and now under a test authority: one for 127.0.0.1 and localhost,
# one for another host, one that has expired, and one from an authority nobody trusts.
set -eu
cd "$1"
cat > ca.cnf <<'CNF'
[req]
distinguished_name=dn
[dn]
[ca]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
[loopback]
basicConstraints=CA:FALSE
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
[elsewhere]
basicConstraints=CA:FALSE
extendedKeyUsage=serverAuth
subjectAltName=DNS:service.example.org
[sign]
default_ca=sign_ca
[sign_ca]
database=index.txt
new_certs_dir=.
serial=serial
default_md=sha256
policy=any
unique_subject=no
copy_extensions=none
[any]
commonName=supplied
CNF
root() { openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -subj "/CN=$2" -days 2 \
    -config ca.cnf -extensions ca 2>/dev/null; }
request() { openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2" -config ca.cnf \
    2>/dev/null; }
: > index.txt
echo 1000 > serial
root test_ca "Test TLS Authority"
root stranger_ca "Stranger TLS Authority"
issue() { # name, authority, extensions, validity options...
    name=$1 authority=$2 extensions=$3
    shift 3
    request "$name" "$name"
    openssl ca -batch -config ca.cnf -name sign_ca -cert "$authority.pem" -keyfile "$authority.key" \
        -in "$name.csr" -out "$name.pem" -extfile ca.cnf -extensions "$extensions" -notext "$@" 2>/dev/null
}
issue loopback test_ca loopback -days 2
issue elsewhere test_ca elsewhere -days 2
issue expired test_ca loopback -startdate 20200101000000Z -enddate 20200102000000Z
issue unknown stranger_ca loopback -days 2

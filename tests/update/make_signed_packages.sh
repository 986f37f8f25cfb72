#!/bin/sh
# Debian packages of the tool and of others in "$1", each signed (or not) in its own way, with certificates
# made here and now: a trusted root with two publishers, a second (untrusted) root, and a publisher whose
# certificate is for mail, not code.
set -eu
cd "$1"
arch=$(dpkg --print-architecture)
foreign=arm64
[ "$arch" != arm64 ] || foreign=amd64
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
leaf() { # name, common name, issuer, extensions
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/O=Test/CN=$2" -config ca.cnf \
        2>/dev/null
    openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -CAcreateserial -out "$1.pem" -days 2 \
        -extfile ca.cnf -extensions "$4" 2>/dev/null
}
deb() { # file, package, version, architecture
    mkdir -p "tree/$1/DEBIAN" "tree/$1/usr/share/doc/$2"
    printf 'Package: %s\nVersion: %s\nArchitecture: %s\nMaintainer: Test <test@example.com>\nDescription: %s\n' \
        "$2" "$3" "$4" "$1" > "tree/$1/DEBIAN/control"
    echo "$1" > "tree/$1/usr/share/doc/$2/README"
    dpkg-deb --root-owner-group -Zgzip --build "tree/$1" "$1" >/dev/null
}
sign() { # file, signer
    openssl cms -sign -binary -outform DER -in "$1" -signer "$2.pem" -inkey "$2.key" -out "$1.p7s"
}
root trusted "Test Root"
root stranger "Stranger Root"
leaf publisher "Test Publisher" trusted code
leaf other "Other Publisher" trusted code
leaf impostor "Test Publisher" stranger code
leaf mailer "Test Publisher" trusted mail

deb tool.deb firmware-update-tool 2.0.0 "$arch"
sign tool.deb publisher
deb epoch.deb firmware-update-tool 1:2.0.0-3 "$arch"
sign epoch.deb publisher
deb old.deb firmware-update-tool 0.9.0 "$arch"
sign old.deb publisher
deb same.deb firmware-update-tool 1.5.0-2 "$arch"
sign same.deb publisher
deb foreign.deb firmware-update-tool 2.0.0 "$foreign"
sign foreign.deb publisher
deb stranger.deb other-tool 2.0.0 "$arch"
sign stranger.deb publisher
cp tool.deb unsigned.deb
for signer in other impostor mailer; do
    cp tool.deb "by_$signer.deb"
    sign "by_$signer.deb" "$signer"
done
cp tool.deb tampered.deb
sign tampered.deb publisher
printf 'x' >> tampered.deb
# The package inside its signature instead of beside it.
cp tool.deb embedded.deb
openssl cms -sign -nodetach -binary -outform DER -in embedded.deb -signer publisher.pem -inkey publisher.key \
    -out embedded.deb.p7s
# Two packages' signatures swapped.
cp tool.deb swapped.deb
cp old.deb.p7s swapped.deb.p7s
echo "$arch" > arch
echo "$foreign" > foreign
rm -rf tree

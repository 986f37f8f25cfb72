#!/usr/bin/env python3
"""A stand-in firmware service and download site on 127.0.0.1 for the tool under Wine: answers the
product-type query with the tool (465) and the firmware (385), the version query with one published version
of each, and a download with its package: the tool's holds an unsigned Windows installer, the firmware's a new
image. Writes its port to the file named by its argument, then serves until killed.

--tls CERT KEY: speaks https with that certificate; --log FILE: appends the method and path of each request
it reads; --redirect URL: answers every request with a 302 to URL; --setup FILE: the tool's package holds that
file as its installer instead."""

import argparse
import io
import ssl
import zipfile
from http.server import BaseHTTPRequestHandler, HTTPServer

NS = "http://service.example.com/firmwareManagerService"
VERSIONS = {"465": ("V9.9.9", 31), "385": ("V2.1.0", 41)}


def envelope(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<env:Envelope '
            'xmlns:env="http://schemas.xmlsoap.org/soap/envelope/" xmlns:tns="' + NS + '"><env:Body>' + body +
            "</env:Body></env:Envelope>")


def package(entries):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as archive:
        for name, content in entries:
            archive.writestr(name, content)
    return data.getvalue()


PACKAGES = {
    "31": package([("FIRMWARETOOL_setup.exe", b"MZ unsigned installer")]),
    "41": package([("DOWNLOAD.bin", b"new image from the service"), ("DOWNLOAD.ini", b"[Info]\r\nVersion=V2.1.0\r\n")]),
}


class Service(BaseHTTPRequestHandler):
    def parse_request(self):
        if not super().parse_request():
            return False
        if ARGS.log:
            with open(ARGS.log, "a") as log:
                log.write("%s %s\n" % (self.command, self.path))
        if ARGS.redirect:
            self.send_response(302)
            self.send_header("Location", ARGS.redirect)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            return False
        return True

    def do_GET(self):
        ident = self.path.rsplit("versionDetailId=", 1)[-1]
        data = PACKAGES.get(ident)
        if data is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Content-Disposition", 'attachment; filename="%s.zip"' % ident)
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        request = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode("utf-8", "replace")
        if "queryPdtTypes>" in request:
            body = ("<tns:queryPdtTypesResponse><return><code>0</code><pdtTypeList>"
                    "<pdtType><pdtTypeId>465</pdtTypeId></pdtType><pdtType><pdtTypeId>385</pdtTypeId></pdtType>"
                    "</pdtTypeList></return></tns:queryPdtTypesResponse>")
        else:
            start = request.find("<pdtTypeId>") + len("<pdtTypeId>")
            version, ident = VERSIONS.get(request[start:request.find("</pdtTypeId>", start)], ("", 0))
            items = ("<firmwareVersion><softName>pkg</softName><versionDetailId>%d</versionDetailId>"
                     "<versionNo>%s</versionNo></firmwareVersion>" % (ident, version)) if version else ""
            body = ("<tns:queryFirmwareVersionsByPdtTypeIdResponse><return><code>0</code><firmwareVersionList>" +
                    items + "</firmwareVersionList></return></tns:queryFirmwareVersionsByPdtTypeIdResponse>")
        data = envelope(body).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


parser = argparse.ArgumentParser()
parser.add_argument("port_file")
parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
parser.add_argument("--log")
parser.add_argument("--redirect")
parser.add_argument("--setup")
ARGS = parser.parse_args()
if ARGS.setup:
    with open(ARGS.setup, "rb") as setup:
        PACKAGES["31"] = package([("FIRMWARETOOL_setup.exe", setup.read())])
server = HTTPServer(("127.0.0.1", 0), Service)
if ARGS.tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(*ARGS.tls)
    # The handshake runs at the handler's first read: one the client refuses ends that connection only.
    server.handle_error = lambda request, address: None
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
with open(ARGS.port_file, "w") as out:
    out.write(str(server.server_address[1]))
server.serve_forever()

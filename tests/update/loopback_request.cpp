/*
 * Splits an HTTP request head into method, target and body length, and builds whole answers that
 * announce their length and the connection's close.
 */
#include "loopback_server.h"

#include <cctype>

size_t ParseRequestHead(const std::string& head, HttpRequest& request) {
    request.head = head;
    const size_t space = head.find(' ');
    const size_t space2 = head.find(' ', space + 1);
    request.method = head.substr(0, space);
    request.target = head.substr(space + 1, space2 - space - 1);
    std::string lower = head;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t length = lower.find("\r\ncontent-length:");
    // The searched text is 17 characters long, so the number follows it; stoul skips the blank
    // before it.
    return length == std::string::npos ? 0 : std::stoul(lower.substr(length + 17));
}

std::string HttpAnswer(int status, const std::string& body, const std::string& extraHeaders) {
    return "HTTP/1.1 " + std::to_string(status) +
           " Status\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extraHeaders + "\r\n" + body;
}

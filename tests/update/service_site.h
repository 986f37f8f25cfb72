#pragma once

#include "loopback_server.h"

#include <map>
#include <string>
#include <vector>

// A version the service publishes.
struct Published {
    int type;
    std::string versionNo;
    int id;
};

// The service's answer listing the versions of one product type.
std::string VersionsAnswer(const std::vector<Published>& all, int type);
// The service's answer listing the product types.
std::string TypesAnswer(const std::vector<int>& types);

// The service and the download site of one run, on one loopback server.
struct Site {
    std::vector<int> types;
    std::vector<Published> versions;
    std::map<int, std::string> packages; // id -> archive; a missing id answers 404

    void operator()(const HttpRequest& request, LoopbackPeer& peer) const;
};

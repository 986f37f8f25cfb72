#pragma once

#include <curl/curl.h>

// libcurl's entry points, looked up when the first package is downloaded: loading libcurl and what it
// brings with it costs more of the tool's start than anything else, and most runs never download.
struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
};

// Loads and initialises libcurl once; nullptr when it cannot be loaded or lacks an entry point.
const CurlLibrary* LoadCurlLibrary();

#pragma once

#include "support/temp_dir.h"

#include <string>
#include <vector>

// Runs the command line, inside devsim's testbed when testbed options are given, in a scratch folder (its
// communication logs go there), and keeps what it printed.
struct CliRun {
    int exitCode = -1;
    std::string out; // the command line's standard output, nothing else
    std::string err; // its standard error, then devsim's report
    double seconds = 0;
};

// `testbed`: devsim's options before "--"; `shell`: the command, in which "$CLI" is the command line's
// executable.
CliRun RunInTestbed(const TempDir& dir, const std::string& testbed, const std::string& shell);
// The same without a testbed.
CliRun RunCli(const TempDir& dir, const std::string& shell);

// "md5 <hex>" of a file's bytes, as devsim reports an image.
std::string Md5Of(const std::string& bytes);
// A file of `size` fixed pseudo-random bytes.
std::string ImageBytes(std::size_t size, unsigned seed);
// The lines of a text that contain `part`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& part);
// A field of a JSON document, read by python3's json module: `expression` is Python over the document `d`.
std::string JsonField(const TempDir& dir, const std::string& document, const std::string& expression);
// The last line with text on a terminal that was sent `bytes`: line feeds, carriage returns, the cursor moved
// up ("ESC [ n A") and the screen erased below the cursor ("ESC [ J") as a terminal applies them.
std::string LastScreenLine(const std::string& bytes);
// A program folder of the command line's own below `dir` ("program"): the executable copied, the rest of the
// build's program folder linked, and a reset script that adds a line to `dir`/resets.txt at each run. Returns
// the executable's path.
std::string ProgramFolderWithResetLog(const TempDir& dir);

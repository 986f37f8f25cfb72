// Fault soak: programming jobs against the simulated device, each under random faults drawn from a seeded
// generator (lost, delayed and corrupted answers, refused blocks, silence, a hang-up of the line). Prints
// how the jobs ended and four counts that must be 0:
//   jobs that reported success while the device's image or digest did not match,
//   jobs that did not end within the time-outs of the procedure (protocol time, on the test clock),
//   ports left open after a job,
//   jobs after which the window's buttons would not come back (job flag still set when the worker ended).
// Usage: fault_soak [--jobs N] [--seed S] [--job-seed S] [--real-wait MS]
//   --job-seed runs the one job of that seed (as printed for a job that broke a rule).
//   --real-wait is how long a wait for the device really lasts before it counts as the whole answer wait.
#include "bench_args.h"
#include "fault_draw.h"
#include "soak_job.h"

#include "support/temp_dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct Options {
    int jobs = 500;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    std::uint64_t jobSeed = 0;
    bool oneJob = false;
    int realWaitMs = 100;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--jobs") == 0 && hasValue) {
            options.jobs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--seed") == 0 && hasValue) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
            options.seedGiven = true;
        } else if (std::strcmp(argv[i], "--job-seed") == 0 && hasValue) {
            options.jobSeed = std::strtoull(argv[++i], nullptr, 10);
            options.oneJob = true;
        } else if (std::strcmp(argv[i], "--real-wait") == 0 && hasValue) {
            options.realWaitMs = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return options.jobs > 0 && options.realWaitMs > 0;
}

struct Counts {
    int successWithoutImage = 0;
    int overTime = 0;
    int portsOpen = 0;
    int buttonsNotBack = 0;
    int noFinalBox = 0;
    int descriptorsLeaked = 0;
    int hungUp = 0;
    int imageButFailure = 0;
    std::map<std::string, int> outcomes;
    std::uint32_t longestMs = 0;
    double tightestShare = 0; // largest elapsed / allowed
};

// Adds one job to the counts; prints the job when it broke a rule.
void Count(const SoakJobPlan& plan, const SoakJobResult& r, Counts& counts) {
    const bool success = r.finalKey == "Info_FirmwareUpdateSuccess";
    std::vector<const char*> broken;
    if (success && !r.deviceHasImage) {
        ++counts.successWithoutImage;
        broken.push_back("success without the image");
    }
    if (r.elapsedMs > r.allowedMs) {
        ++counts.overTime;
        broken.push_back("over time");
    }
    if (r.portsOpen != 0) {
        ++counts.portsOpen;
        broken.push_back("port left open");
    }
    if (!r.flagCleared) {
        ++counts.buttonsNotBack;
        broken.push_back("job flag still set");
    }
    if (r.finalKey.empty()) {
        ++counts.noFinalBox;
        broken.push_back("no final message");
    }
    if (r.descriptorsLeaked != 0) {
        ++counts.descriptorsLeaked;
        broken.push_back("descriptors leaked");
    }
    counts.hungUp += r.hungUp ? 1 : 0;
    counts.imageButFailure += !success && r.deviceHasImage ? 1 : 0;
    ++counts.outcomes[(r.finalKey.empty() ? std::string("(none)") : r.finalKey) + ", exit " +
                      std::to_string(r.exitCode)];
    counts.longestMs = std::max(counts.longestMs, r.elapsedMs);
    if (r.allowedMs > 0)
        counts.tightestShare = std::max(counts.tightestShare, static_cast<double>(r.elapsedMs) / r.allowedMs);
    for (const char* rule : broken)
        std::printf("  BROKEN (%s): %s; ended \"%s\" exit %d after %u of %u ms\n", rule,
                    Describe(plan).c_str(), r.finalKey.c_str(), r.exitCode, r.elapsedMs, r.allowedMs);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (HelpAsked(argc, argv) || !ParseOptions(argc, argv, options))
        return Usage("usage: fault_soak [--jobs N] [--seed S] [--job-seed S] [--real-wait MS]\n",
                     HelpAsked(argc, argv));
    if (!options.seedGiven)
        options.seed = std::random_device{}();
    const std::string languageFile = ReadFileBytes(FWTOOL_SOURCE_DIR "/data/langs/lang_en.ini");

    std::mt19937_64 seeds(options.seed);
    const int jobs = options.oneJob ? 1 : options.jobs;
    if (options.oneJob)
        std::printf("fault soak: one job, job seed %llu\n", static_cast<unsigned long long>(options.jobSeed));
    else
        std::printf("fault soak: %d jobs, seed %llu\n", jobs, static_cast<unsigned long long>(options.seed));
    std::fflush(stdout);

    Counts counts;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < jobs; ++i) {
        const SoakJobPlan plan = DrawJob(options.oneJob ? options.jobSeed : seeds());
        Count(plan, RunSoakJob(plan, languageFile, options.realWaitMs), counts);
        if ((i + 1) % 50 == 0) {
            std::printf("  %d jobs done\n", i + 1);
            std::fflush(stdout);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("outcomes:\n");
    for (const auto& [outcome, n] : counts.outcomes)
        std::printf("  %4d  %s\n", n, outcome.c_str());
    std::printf("devices that hung up the line: %d\n", counts.hungUp);
    std::printf("device holds the image but the job reported a failure: %d\n", counts.imageButFailure);
    std::printf("longest job: %u ms protocol time; largest share of its allowed time: %.2f\n",
                counts.longestMs, counts.tightestShare);
    std::printf("real time: %.1f s\n", seconds);
    std::printf("reported success while the device's image or digest did not match: %d\n",
                counts.successWithoutImage);
    std::printf("did not end within the procedure's time-outs: %d\n", counts.overTime);
    std::printf("ports left open: %d\n", counts.portsOpen);
    std::printf("buttons not back (job flag still set at the end): %d\n", counts.buttonsNotBack);
    std::printf("also: ended without a final message %d, descriptors leaked %d\n", counts.noFinalBox,
                counts.descriptorsLeaked);
    const bool clean = counts.successWithoutImage == 0 && counts.overTime == 0 && counts.portsOpen == 0 &&
                       counts.buttonsNotBack == 0 && counts.noFinalBox == 0 && counts.descriptorsLeaked == 0;
    return clean ? 0 : 1;
}

#pragma once

#include "device_script.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

// One job of the soak: the image to program and how the device misbehaves meanwhile.
struct SoakJobPlan {
    std::uint64_t seed = 0;
    std::size_t imageSize = 0;
    devsim::DeviceScript script;
};

// Draws a job from its own seed, so that any one job can be run again alone.
SoakJobPlan DrawJob(std::uint64_t seed);

// The plan in one line, for the jobs that break a rule.
std::string Describe(const SoakJobPlan& plan);

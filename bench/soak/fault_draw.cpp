/*
 * Turns a 64-bit seed into the plan of one soak job, and a plan into one line of text. DrawJob
 * takes every choice from a single generator, in a fixed order: image size, mode answers, faults,
 * then a possible silence. Each draw moves the generator on, so adding, removing or reordering one
 * changes what existing seeds produce. Describe starts its line with the seed, which is enough to
 * draw the same plan again.
 */
#include "fault_draw.h"

#include <sstream>
#include <vector>

namespace {

using devsim::FaultAction;

// A choice among weighted values.
template <typename T> T Pick(std::mt19937_64& random, const std::vector<std::pair<T, int>>& choices) {
    int total = 0;
    for (const auto& choice : choices)
        total += choice.second;
    // The weights must add up to at least 1, or the range 0 to total - 1 is invalid. With weights
    // 20, 50, 25 and 5, a roll of 75 drops to 55, then to 5, which is below 25 and picks the third
    // value.
    int roll = std::uniform_int_distribution<int>(0, total - 1)(random);
    for (const auto& choice : choices) {
        if (roll < choice.second)
            return choice.first;
        roll -= choice.second;
    }
    // Not reached with non-negative weights, since the roll is below their sum.
    return choices.back().first;
}

// Both ends are included, so Between(random, 0, 9) == 0 holds one time in ten.
int Between(std::mt19937_64& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::size_t DrawImageSize(std::mt19937_64& random) {
    // The weights add up to 100 and read as percentages. The smallest class includes the empty
    // image.
    switch (Pick<int>(random, {{0, 20}, {1, 50}, {2, 25}, {3, 5}})) {
    case 0:
        return static_cast<std::size_t>(Between(random, 0, 300));
    case 1:
        return static_cast<std::size_t>(Between(random, 301, 40000));
    case 2:
        return static_cast<std::size_t>(Between(random, 40001, 200000));
    default:
        // Half of this class is exactly 983040 bytes, because a plain draw from the range would
        // hardly ever hit the upper limit.
        return Between(random, 0, 1) == 0 ? 983040
                                          : static_cast<std::size_t>(Between(random, 200001, 983040));
    }
}

const char* ActionName(FaultAction action) {
    switch (action) {
    case FaultAction::NoAnswer:
        return "lost";
    case FaultAction::WrongStatus:
        return "refused";
    case FaultAction::ShortAnswer:
        return "short";
    case FaultAction::LongAnswer:
        return "long";
    case FaultAction::CorruptCheck:
        return "corrupt";
    case FaultAction::Delay:
        return "delay";
    case FaultAction::HangUp:
        return "hang-up";
    case FaultAction::StopsReading:
        return "deaf";
    case FaultAction::Chatters:
        return "chatter";
    }
    return "?";
}

} // namespace

SoakJobPlan DrawJob(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    SoakJobPlan plan;
    plan.seed = seed;
    plan.imageSize = DrawImageSize(random);
    // Rounds up to whole blocks of 4096 bytes: 4096 bytes give 1, 4097 give 2, and an empty image
    // gives 0.
    const int blocks = static_cast<int>((plan.imageSize + 4095) / 4096);

    devsim::DeviceScript& script = plan.script;
    const std::vector<std::uint8_t> ready{0x00, 0x00};
    // Ready at once, or one of the three switch kinds; after the switch mostly ready.
    const int kind = Pick<int>(random, {{-1, 5}, {0, 2}, {1, 1}, {2, 2}});
    if (kind < 0) {
        script.modeAnswers = {ready};
    } else {
        const std::vector<std::uint8_t> after =
            Between(random, 0, 9) == 0 ? std::vector<std::uint8_t>{0x01, 0x00} : ready;
        // kind is 0, 1 or 2 here, as the negative value took the other branch, so the cast to a
        // byte loses nothing.
        script.modeAnswers = {{0x01, static_cast<std::uint8_t>(kind)}, after};
        script.switchStatus = Between(random, 0, 9) == 0 ? 1 : 0;
    }

    // The weights add up to 12, so one job in six has no entry in its fault list.
    const int faults = Pick<int>(random, {{0, 2}, {1, 4}, {2, 3}, {3, 2}, {4, 1}});
    for (int i = 0; i < faults; ++i) {
        devsim::Fault fault;
        fault.command = Pick<std::uint16_t>(
            random,
            {{0x2114, 2}, {0x2502, 2}, {0x2503, 2}, {0x2407, 1}, {0x2402, 2}, {0x2403, 8}, {0x2404, 2}});
        // StopsReading and Chatters are not among the choices, though ActionName can print them.
        fault.action = Pick<FaultAction>(random, {{FaultAction::NoAnswer, 6},
                                                  {FaultAction::WrongStatus, 4},
                                                  {FaultAction::ShortAnswer, 2},
                                                  {FaultAction::LongAnswer, 2},
                                                  {FaultAction::CorruptCheck, 4},
                                                  {FaultAction::Delay, 6},
                                                  {FaultAction::HangUp, 2}});
        fault.firstTry = Between(random, 1, 3);
        fault.tries = Between(random, 1, 4);
        // Four in five faults on 0x2403 aim at one block; the others keep the default of
        // fault.block. The test for blocks > 0 keeps the range valid when the image is empty.
        if (fault.command == 0x2403 && blocks > 0 && Between(random, 0, 4) != 0)
            fault.block = Between(random, 0, blocks - 1);
        // Most delays stay well inside the answer wait; the rest arrive after it has run out.
        fault.delayMs = Between(random, 0, 9) < 7 ? Between(random, 5, 40) : Between(random, 300, 600);
        script.faults.push_back(fault);
    }
    // One job in twelve also falls silent. The upper limit grows with the image: 10 blocks give a
    // value from 1 to 18.
    if (Between(random, 0, 11) == 0)
        script.silenceAfter = Between(random, 1, 8 + blocks);
    return plan;
}

std::string Describe(const SoakJobPlan& plan) {
    std::ostringstream out;
    out << "seed " << plan.seed << ", image " << plan.imageSize << " bytes, mode";
    for (const auto& answer : plan.script.modeAnswers) {
        out << ' ';
        // The cast prints numbers instead of characters. Nothing separates the bytes of one
        // answer, so 0x01 0x02 appears as 12.
        for (std::uint8_t b : answer)
            out << static_cast<int>(b);
    }
    if (plan.script.switchStatus != 0)
        out << ", switch status " << static_cast<int>(plan.script.switchStatus);
    for (const devsim::Fault& f : plan.script.faults) {
        // std::hex stays in force on the stream, so it is switched back before the decimal
        // numbers. A fault may read "2403 lost tries 1+2".
        out << ", " << std::hex << f.command << std::dec << ' ' << ActionName(f.action) << " tries "
            << f.firstTry << '+' << f.tries;
        if (f.block >= 0)
            out << " block " << f.block;
        if (f.action == FaultAction::Delay)
            out << ' ' << f.delayMs << " ms";
    }
    if (plan.script.silenceAfter > 0)
        out << ", silent after " << plan.script.silenceAfter << " requests";
    return out.str();
}

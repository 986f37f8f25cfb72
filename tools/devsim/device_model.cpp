/*
 * Answers a request in a fixed order: the frame is recorded, its tries are counted, the normal
 * answer is worked out, and only then may a scripted fault change or suppress it. State that
 * carries from one command to the next (switch kind, key handed out, file being put together)
 * therefore moves on even when the host receives nothing. A file comes as a header, then blocks,
 * then a digest that is compared with that of the stored image. Nothing here locks, so callers
 * must keep calls from overlapping.
 */
#include "device_model.h"

#include <openssl/evp.h>

#include <cstdio>

namespace devsim {

namespace {

// Big-endian: 00 00 20 00 gives 8192. Reads four bytes unchecked, so callers test the payload size
// first.
std::uint32_t Be32(const std::vector<std::uint8_t>& p, std::size_t at) {
    return static_cast<std::uint32_t>(p[at]) << 24 | static_cast<std::uint32_t>(p[at + 1]) << 16 |
           static_cast<std::uint32_t>(p[at + 2]) << 8 | p[at + 3];
}

// The first byte goes up by 0x40, so 24 03 is answered with 64 03 and the status. Needs two
// payload bytes, which Handle makes sure of.
std::vector<std::uint8_t> Status(const std::vector<std::uint8_t>& request, std::uint8_t status) {
    return {static_cast<std::uint8_t>(request[0] + 0x40), request[1], status};
}

} // namespace

std::string Md5Hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

// Answer uses the size of modeAnswers minus 1 as its highest index; on an empty list that would
// wrap round to a huge number.
DeviceModel::DeviceModel(DeviceScript script) : m_script(std::move(script)) {
    if (m_script.modeAnswers.empty())
        m_script.modeAnswers.push_back({0x00, 0x00});
}

// The first fitting fault in script order wins, so later ones for the same try have no effect.
const Fault* DeviceModel::FaultFor(const RequestFrame& request, int commandTry, int blockTry) const {
    for (const Fault& fault : m_script.faults) {
        if (fault.command != request.Command())
            continue;
        const int tryNumber = fault.block >= 0 ? blockTry : commandTry;
        // Offset 8192 / 4096 is block 2. The size test comes first because the offset fills
        // payload bytes 2 to 5.
        if (fault.block >= 0 && (request.payload.size() < 6 ||
                                 Be32(request.payload, 2) / 4096 != static_cast<std::uint32_t>(fault.block)))
            continue;
        // With firstTry 2 and tries 2, tries 2 and 3 are hit and try 4 is answered normally again.
        if (tryNumber >= fault.firstTry && tryNumber < fault.firstTry + fault.tries)
            return &fault;
    }
    return nullptr;
}

Reply DeviceModel::Handle(RequestFrame request) {
    if (!m_record.requests.empty()) {
        // Cut to one byte, so 255 followed by 0 is a step of 1. A repeated sequence byte gives 0
        // and counts as an error.
        const std::uint8_t step =
            static_cast<std::uint8_t>(request.sequence - m_record.requests.back().sequence);
        if (step != 1 && step != 2)
            ++m_record.sequenceErrors;
    }
    m_record.requests.push_back(request);
    Reply reply;
    // Such a frame is on record and counts toward silenceAfter, but uses up no try and changes no
    // protocol state.
    if (!request.checkOk)
        return reply;
    if (request.payload.size() < 2) {
        ++m_record.layoutErrors;
        return reply;
    }

    const std::uint16_t command = request.Command();
    // Key -1 holds the count for the whole command, apart from the block numbers, which start at
    // 0.
    const int commandTry = ++m_tries[{command, -1}];
    int blockTry = 0;
    if (command == 0x2403 && request.payload.size() >= 6)
        blockTry = ++m_tries[{command, static_cast<long>(Be32(request.payload, 2) / 4096)}];

    std::vector<std::uint8_t> answer = Answer(request);
    const Fault* fault = FaultFor(request, commandTry, blockTry);
    // Unplugging needs no answer to replace: it also strikes a request that is never answered.
    if (fault && fault->action == FaultAction::HangUp) {
        reply.hangUp = true;
        m_record.hungUp = true;
        return reply;
    }
    // Must come before the return below: for kind 1 Answer yields no bytes, and the reconnect
    // would be lost.
    reply.reconnect = command == 0x2407 && m_switchKind == 1;
    // This request is already in the record, so silenceAfter 3 lets three frames through and the
    // fourth gets nothing.
    const bool silent = m_script.silenceAfter > 0 &&
                        m_record.requests.size() > static_cast<std::size_t>(m_script.silenceAfter);
    // From here on answer holds at least one byte, which pop_back relies on.
    if (answer.empty() || silent)
        return reply;

    reply.send = true;
    if (fault) {
        switch (fault->action) {
        case FaultAction::NoAnswer:
            reply.send = false;
            break;
        case FaultAction::WrongStatus:
            if (answer.size() < 3)
                answer.resize(3);
            answer[command == 0x2503 ? 3 : 2] = 1;
            if (command == 0x2503 && answer.size() < 4)
                answer.resize(4, 1);
            break;
        case FaultAction::ShortAnswer:
            answer.pop_back();
            break;
        case FaultAction::LongAnswer:
            answer.push_back(0);
            break;
        case FaultAction::CorruptCheck:
            reply.corruptCheck = true;
            break;
        case FaultAction::Delay:
            reply.delayMs = fault->delayMs;
            break;
        case FaultAction::StopsReading:
            reply.stopReading = true;
            m_record.stoppedReading = true;
            break;
        case FaultAction::Chatters:
            reply.send = false;
            reply.chatter = true;
            break;
        case FaultAction::HangUp:
            break; // taken care of above
        }
    }
    reply.payload = std::move(answer);
    m_record.requests.back().answered = reply.send;
    return reply;
}

std::vector<std::uint8_t> DeviceModel::Answer(const RequestFrame& request) {
    const std::vector<std::uint8_t>& p = request.payload;
    switch (request.Command()) {
    case 0x2114: {
        // With two scripted entries the index runs 0, 1, 1 and stays there.
        const std::size_t index = std::min(m_modeQueries, m_script.modeAnswers.size() - 1);
        ++m_modeQueries;
        std::vector<std::uint8_t> answer{0x61, 0x14};
        const std::vector<std::uint8_t>& tail = m_script.modeAnswers[index];
        answer.insert(answer.end(), tail.begin(), tail.end());
        // Decides how a later 24 07 is treated; an entry too short to hold a kind resets it to 0.
        m_switchKind = tail.size() >= 2 ? tail[1] : 0;
        return answer;
    }
    case 0x2502:
        if (p.size() != 3 || p[2] != 0x02) {
            ++m_record.layoutErrors;
            return {};
        }
        m_keyHandedOut = true;
        return {0x65,
                0x02,
                0x00,
                m_script.unlockKey[0],
                m_script.unlockKey[1],
                m_script.unlockKey[2],
                m_script.unlockKey[3]};
    case 0x2503: {
        const bool layout = p.size() == 7 && p[2] == 0x02;
        if (!layout)
            ++m_record.layoutErrors;
        const bool keyRight = layout && m_keyHandedOut && p[3] == m_script.unlockKey[0] &&
                              p[4] == m_script.unlockKey[1] && p[5] == m_script.unlockKey[2] &&
                              p[6] == m_script.unlockKey[3];
        // Each handed-out key is good for one attempt, right or wrong; after that the host has to
        // send 25 02 again.
        m_keyHandedOut = false;
        return {0x65, 0x03, 0x00, static_cast<std::uint8_t>(keyRight ? 0 : 1)};
    }
    case 0x2407:
        if (p.size() != 2)
            ++m_record.layoutErrors;
        if (m_switchKind != 2)
            return {};
        return {0x64, 0x07, m_script.switchStatus};
    // For the name "ab", p[3] is 3, the closing zero is p[6] and the payload has 4 + 3 + 4 = 11
    // bytes. The exact size is tested before p[3 + p[3]] is read, which keeps that index in range.
    case 0x2402: {
        // 24 02 00, name length + 1, name, 00, size as 4 bytes
        const bool layout =
            p.size() >= 9 && p[2] == 0 && p[3] >= 1 && p.size() == 4u + p[3] + 4u && p[3 + p[3]] == 0;
        if (!layout) {
            ++m_record.layoutErrors;
            return Status(p, 1);
        }
        m_record.headerSeen = true;
        m_record.fileName.assign(p.begin() + 4, p.begin() + 3 + p[3]);
        m_record.declaredSize = Be32(p, p.size() - 4);
        // Full size from the start, so blocks can be copied in at their offsets in any order; gaps
        // stay zero and enter the digest.
        m_record.image.assign(m_record.declaredSize, 0);
        m_record.blockOffsets.clear();
        return Status(p, 0);
    }
    case 0x2403: {
        if (p.size() < 8) {
            ++m_record.layoutErrors;
            return Status(p, 1);
        }
        const std::uint32_t offset = Be32(p, 2);
        const std::size_t count = static_cast<std::size_t>(p[6] << 8 | p[7]);
        // The count must equal the bytes after the 8-byte head, and the block must end within the
        // declared size, or the copy would run past image.
        if (!m_record.headerSeen || count != p.size() - 8 || offset + count > m_record.declaredSize) {
            ++m_record.layoutErrors;
            return Status(p, 1);
        }
        std::copy(p.begin() + 8, p.end(), m_record.image.begin() + offset);
        m_record.blockOffsets.push_back(offset);
        return Status(p, 0);
    }
    case 0x2404: {
        // Two command bytes and the 32 hex digits of an MD5. The comparison is on text, so
        // upper-case digits do not match.
        if (p.size() != 34) {
            ++m_record.layoutErrors;
            return Status(p, 1);
        }
        m_record.digestText.assign(p.begin() + 2, p.end());
        m_record.digestMatched = m_record.headerSeen && m_record.digestText == Md5Hex(m_record.image);
        return Status(p, m_record.digestMatched ? 0 : 1);
    }
    default:
        return Status(p, 0xFF);
    }
}

} // namespace devsim

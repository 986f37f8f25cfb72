// Arbitrary bytes from the device into the frame receiver: it must never overrun the answer buffer nor report
// a payload longer than the protocol allows.
#include "comm/com_comm.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CComComm comm; // the receiver's state carries over, as it does between calls on a real port
    std::vector<std::uint8_t> answer(comm::kAnswerBufferSize);
    for (std::size_t i = 0; i < size; ++i) {
        if (!comm.FeedByte(data[i]))
            continue;
        const int length = comm.TakeFrame(answer.data());
        if (length < 0 || length > comm::kMaxAnswerPayload)
            std::abort();
    }
    return 0;
}
